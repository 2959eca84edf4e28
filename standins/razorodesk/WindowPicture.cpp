#include "standins/razorodesk/WindowPicture.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"

namespace razorodesk {

namespace {

// Watches the application's hide events while a picture is asked for.
class THideWatcher : public QObject {
 public:
  vcl::AnsiString FormName, File;
  std::function<void(const vcl::AnsiString&)> OnPictured;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && !FormName.empty() && watched->isWidgetType()) Check();
    return QObject::eventFilter(watched, event);
  }

 private:
  // The form of the name that is no longer visible is the one hidden now.
  void Check() {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i) {
      vcl::TCustomForm* form = vcl::Screen->Forms(i);
      if (form == nullptr || form->Visible() || vcl::CompareText(form->Name(), FormName) != 0) continue;
      const vcl::AnsiString file = File;
      FormName.clear();
      form->GetFormImage()->SaveToFile(file);
      if (OnPictured) OnPictured(file);
      return;
    }
  }
};

THideWatcher* watcher = nullptr;

}  // namespace

void PictureWhenHidden(const vcl::AnsiString& FormName, const vcl::AnsiString& File,
                       std::function<void(const vcl::AnsiString& file)> onPictured) {
  if (watcher == nullptr) {
    watcher = new THideWatcher;
    QCoreApplication::instance()->installEventFilter(watcher);
  }
  watcher->FormName = FormName;
  watcher->File = File;
  watcher->OnPictured = std::move(onPictured);
}

}  // namespace razorodesk
