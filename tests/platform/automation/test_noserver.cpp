// A shared library without the automation factory.
extern "C" __attribute__((visibility("default"))) int TestNoServerValue() { return 1; }
