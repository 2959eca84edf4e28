// A tiny automation server library for the tests of CreateOleObject.
#include "platform/automation/ComServer.h"

namespace {

int instances = 0;  // objects made by this library, of every class

class TEchoServer : public vcl::TAutoObject {
 public:
  TEchoServer() {
    ++instances;
    Publish({vcl::AutoMethod("Echo", &TEchoServer::Echo), vcl::AutoMethod("Append", &TEchoServer::Append),
             vcl::AutoProperty("Instances", &TEchoServer::Instances),
             vcl::AutoProperty("Tag", &TEchoServer::GetTag, &TEchoServer::SetTag)});
  }
  vcl::Variant Echo(const vcl::Variant& v) { return v; }
  // Appends suffix to text, which the caller passes by reference.
  void Append(vcl::Variant& text, const vcl::AnsiString& suffix) { text = text.AsString() + suffix; }
  int Instances() { return instances; }
  vcl::Variant GetTag() { return tag_; }
  void SetTag(const vcl::Variant& v) { tag_ = v; }

 private:
  vcl::Variant tag_;
};

class TBrokenServer : public vcl::TAutoObject {
 public:
  TBrokenServer() { throw vcl::EOleError("licence missing"); }
};

}  // namespace

VCL_EXPORT_AUTOMATION_SERVER(vcl::AutoServerClass<TEchoServer>("Zarada.TestEcho"),
                             vcl::AutoServerClass<TEchoServer>("Zarada.TestEcho2"),
                             vcl::AutoServerClass<TEchoServer>("Zarada.Windows"),
                             vcl::AutoServerClass<TBrokenServer>("Zarada.TestBroken"))
