// A library without GetController, for the host's tests.
extern "C" __attribute__((visibility("default"))) int NotAController() { return 42; }
