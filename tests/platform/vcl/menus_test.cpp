// Owner-drawn menu items: the sizes they ask for, the canvas they draw on,
// and the window layer calling them when a main menu or a popup menu is
// drawn.
#include "platform/vcl/Menus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/qt/KeptMenuItems.h"
#include "platform/vcl/qt/MenuPopup.h"
#include "platform/vcl/qt/Peer.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QThread>
#include <QToolButton>

namespace vcl {
namespace {

struct Drawn {
  std::string caption;
  TRect rect;
  bool selected;
  TColor brush;
};

struct OwnerDrawForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TMainMenu* menu = new TMainMenu(form);
  TPopupMenu* popup = new TPopupMenu(form);
  std::vector<Drawn> drawn;
  std::vector<std::string> measured;

  TMenuItem* Item(const char* caption) {
    auto* item = new TMenuItem(form);
    item->SetCaption(caption);
    item->OnMeasureItem = TMenuMeasureItemEvent::Function([this, item](TObject*, TCanvas*, int& w, int& h) {
      measured.push_back(item->Caption());
      if (!item->IsLine()) {
        w = 90;
        h = 30;
      }
    });
    item->OnDrawItem =
        TMenuDrawItemEvent::Function([this, item](TObject*, TCanvas* c, TRect r, bool selected) {
          drawn.push_back({item->Caption(), r, selected, c->Brush()->Color()});
          c->Brush()->SetColor(item->IsLine() ? clBlue : clRed);
          c->FillRect(r);
        });
    return item;
  }

  OwnerDrawForm() {
    form->SetBounds(0, 0, 400, 300);
    TMenuItem* file = Item("&File");
    file->Add(Item("&Open"));
    menu->Items()->Add(file);
    menu->Items()->Add(Item("&Help"));
    menu->OwnerDraw = true;
    form->SetMenu(menu);
    popup->Items()->Add(Item("Cut"));
    popup->Items()->Add(Item("-"));
    popup->Items()->Add(Item("Paste"));
    popup->OwnerDraw = true;
  }
  ~OwnerDrawForm() {
    qt::ClosePopupMenu();
    form->Free();
  }
};

// A main menu's bar follows its items: an item enabled or disabled is
// brought up to date in place (the bar keeps its entries), a caption
// changed, an item hidden or a menu given to a leaf builds the bar anew.
TEST(MenuBar, FollowsItsItemsAndRebuildsOnlyWhenItsEntriesChange) {
  TForm* form = CreateForm<TForm>(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* menu = new TMainMenu(form);
  auto item = [&](const char* caption) {
    auto* i = new TMenuItem(form);
    i->SetCaption(caption);
    return i;
  };
  TMenuItem* file = item("&File");
  file->Add(item("&Open"));
  TMenuItem* edit = item("&Edit");
  TMenuItem* help = item("&Help");
  for (TMenuItem* i : {file, edit, help}) menu->Items()->Add(i);
  form->SetMenu(menu);
  file->SetEnabled(false);  // built disabled
  form->Show();
  Application->ProcessMessages();
  auto entries = [&] {
    std::vector<std::pair<std::string, bool>> out;
    for (QAction* a : qt::FormMenuBar(form->Peer())->actions())
      out.emplace_back(a->text().toStdString(), a->isEnabled());
    return out;
  };
  using Entries = std::vector<std::pair<std::string, bool>>;
  ASSERT_NE(qt::FormMenuBar(form->Peer()), nullptr);
  EXPECT_EQ(entries(), (Entries{{"&File", false}, {"&Edit", true}, {"&Help", true}}));
  const QList<QAction*> built = qt::FormMenuBar(form->Peer())->actions();
  file->SetEnabled(true);
  Application->ProcessMessages();
  EXPECT_EQ(entries(), (Entries{{"&File", true}, {"&Edit", true}, {"&Help", true}}));
  ASSERT_NE(built[0]->menu(), nullptr);
  EXPECT_TRUE(built[0]->menu()->isEnabled()) << "the menu built disabled opens enabled";

  edit->SetEnabled(false);
  file->SetEnabled(false);
  Application->ProcessMessages();
  EXPECT_EQ(entries(), (Entries{{"&File", false}, {"&Edit", false}, {"&Help", true}}));
  EXPECT_EQ(qt::FormMenuBar(form->Peer())->actions(), built) << "updated in place";
  file->SetEnabled(true);
  Application->ProcessMessages();
  EXPECT_EQ(entries(), (Entries{{"&File", true}, {"&Edit", false}, {"&Help", true}}));

  struct Change {
    const char* what;
    std::function<void()> apply;
    Entries after;
  };
  const Change changes[] = {
      {"caption", [&] { help->SetCaption("&About"); }, {{"&File", true}, {"&Edit", false}, {"&About", true}}},
      {"hidden", [&] { edit->SetVisible(false); }, {{"&File", true}, {"&About", true}}},
      {"shown again", [&] { edit->SetVisible(true); }, {{"&File", true}, {"&Edit", false}, {"&About", true}}},
      {"a leaf opens a menu", [&] { help->Add(item("&Index")); }, {{"&File", true}, {"&Edit", false}, {"&About", true}}},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply();
    Application->ProcessMessages();
    EXPECT_EQ(entries(), c.after);
  }
  // The leaf that became a menu opens one now.
  EXPECT_NE(qt::FormMenuBar(form->Peer())->actions().back()->menu(), nullptr);
  form->Free();
}

// A bar's menu is filled when its entry is pointed at, when the bar first
// measures it (it places an opening menu by its size) or when it opens:
// measured before it opened, it has the size it has open, and its entries
// are the visible items in order, lines as separators; opening it runs its
// item's click and fills it again.
TEST(MenuBar, AMenuIsFilledWhenPointedAtMeasuredOrOpened) {
  TForm* form = CreateForm<TForm>(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* menu = new TMainMenu(form);
  auto item = [&](const char* caption, TMenuItem* parent) {
    auto* i = new TMenuItem(form);
    i->SetCaption(caption);
    parent->Add(i);
    return i;
  };
  TMenuItem* file = item("&File", menu->Items());
  item("&Open", file);
  item("-", file);
  item("&Print", file)->SetVisible(false);
  item("E&xit", file)->SetEnabled(false);
  TMenuItem* edit = item("&Edit", menu->Items());
  item("&Undo", edit);
  TMenuItem* view = item("&View", menu->Items());
  item("&Zoom", view);
  int clicks = 0;
  file->OnClick = TNotifyEvent::Function([&](TObject*) {
    if (++clicks == 2) item("&Close", file);
  });
  form->SetMenu(menu);
  form->Show();
  Application->ProcessMessages();
  QMenuBar* bar = qt::FormMenuBar(form->Peer());
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 3);
  using Entries = std::vector<std::tuple<std::string, bool, bool>>;
  auto entries = [](QMenu* m) {
    Entries out;
    for (QAction* a : m->actions())
      out.emplace_back(a->text().toStdString(), a->isEnabled(), a->isSeparator());
    return out;
  };
  QMenu* fileMenu = bar->actions()[0]->menu();
  QMenu* editMenu = bar->actions()[1]->menu();
  ASSERT_NE(fileMenu, nullptr);
  ASSERT_NE(editMenu, nullptr);
  const QSize measured = fileMenu->sizeHint();
  EXPECT_EQ(entries(fileMenu), (Entries{{"&Open", true, false}, {"", true, true}, {"E&xit", false, false}}));
  EXPECT_EQ(clicks, 0);
  // Open: the click runs and the menu is filled again, as measured; opened
  // again, the item the second click adds comes in.
  const Entries three{{"&Open", true, false}, {"", true, true}, {"E&xit", false, false}};
  fileMenu->popup(QPoint(10, 10));
  Application->ProcessMessages();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(entries(fileMenu), three);
  EXPECT_EQ(fileMenu->sizeHint(), measured);
  fileMenu->close();
  Application->ProcessMessages();
  fileMenu->popup(QPoint(10, 10));
  Application->ProcessMessages();
  EXPECT_EQ(clicks, 2);
  Entries four = three;
  four.emplace_back("&Close", true, false);
  EXPECT_EQ(entries(fileMenu), four);
  EXPECT_GT(fileMenu->sizeHint().height(), measured.height());
  fileMenu->close();
  // Pointed at, a menu is filled (before anything places it).
  QMenu* viewMenu = bar->actions()[2]->menu();
  ASSERT_NE(viewMenu, nullptr);
  bar->actions()[2]->hover();
  EXPECT_EQ(entries(viewMenu), (Entries{{"&Zoom", true, false}}));
  // Opened without a measuring first, a menu is filled by its opening.
  editMenu->popup(QPoint(10, 10));
  Application->ProcessMessages();
  EXPECT_EQ(entries(editMenu), (Entries{{"&Undo", true, false}}));
  editMenu->close();
  Application->ProcessMessages();
  form->Free();
}

// Counts the queued calls the main thread runs (what a timer of no time
// without a receiver queues).
class TQueuedCalls : public QObject {
 public:
  TQueuedCalls() { QThread::currentThread()->installEventFilter(this); }
  ~TQueuedCalls() override { QThread::currentThread()->removeEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MetaCall) ++Count;
    return false;
  }
};

// Many changes of a menu before the loop runs queue one rebuild of the bar,
// which brings in all of them; a menu given to the form while a rebuild is
// queued, and changed then, is what the bar shows; a form whose menu is
// taken away keeps no bar.
TEST(MenuBar, ChangesBeforeTheLoopRunsQueueOneRebuild) {
  TForm* form = CreateForm<TForm>(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto item = [&](const char* caption) {
    auto* i = new TMenuItem(form);
    i->SetCaption(caption);
    return i;
  };
  auto* menu = new TMainMenu(form);
  TMenuItem* file = item("&File");
  file->Add(item("&Open"));
  TMenuItem* edit = item("&Edit");
  for (TMenuItem* i : {file, edit}) menu->Items()->Add(i);
  form->SetMenu(menu);
  form->Show();
  Application->ProcessMessages();
  auto entries = [&] {
    std::vector<std::pair<std::string, bool>> out;
    if (QMenuBar* bar = qt::FormMenuBar(form->Peer()))
      for (QAction* a : bar->actions()) out.emplace_back(a->text().toStdString(), a->isEnabled());
    return out;
  };
  using Entries = std::vector<std::pair<std::string, bool>>;
  {
    TQueuedCalls calls;
    for (int i = 0; i < 50; ++i) {
      file->SetEnabled(i % 2 == 0);
      edit->SetEnabled(i % 3 == 0);
    }
    edit->SetCaption("&Change");
    Application->ProcessMessages();
    EXPECT_EQ(calls.Count, 1);
    EXPECT_EQ(entries(), (Entries{{"&File", false}, {"&Change", false}}));
  }
  {
    // Changed, then another menu given and changed before the loop runs.
    TQueuedCalls calls;
    file->SetEnabled(true);
    auto* other = new TMainMenu(form);
    TMenuItem* view = item("&View");
    view->Add(item("&Zoom"));
    other->Items()->Add(view);
    form->SetMenu(other);
    view->SetCaption("&Look");
    other->Items()->Add(item("&Tools"));
    Application->ProcessMessages();
    EXPECT_EQ(entries(), (Entries{{"&Look", true}, {"&Tools", true}}));
    EXPECT_EQ(calls.Count, 1);
    // The first menu's changes no longer reach the bar.
    file->SetCaption("&Files");
    Application->ProcessMessages();
    EXPECT_EQ(entries(), (Entries{{"&Look", true}, {"&Tools", true}}));
  }
  // Queued and then the menu taken away: no bar.
  form->Menu()->Items()->Items(0)->SetEnabled(false);
  form->SetMenu(nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(qt::FormMenuBar(form->Peer()), nullptr);
  // Changes after the queued rebuild ran queue another.
  form->SetMenu(menu);
  Application->ProcessMessages();
  file->SetEnabled(true);
  Application->ProcessMessages();
  EXPECT_EQ(entries(), (Entries{{"&Files", true}, {"&Change", false}}));
  form->Free();
}

// A plain bar's items come from kept pixels where the same item falls
// again on the same background: the bar looks as drawn with nothing kept,
// through captions with and without mnemonics (Chinese among them), a
// disabled item, a caption changed, an item disabled and other grounds.
TEST(MenuBar, ItemsFromKeptPixelsLookAsTheStyleDrawsThem) {
  TForm* form = CreateForm<TForm>(nullptr);
  form->SetBounds(0, 0, 420, 200);
  auto* menu = new TMainMenu(form);
  std::vector<TMenuItem*> items;
  for (const char* caption : {"&File", "编辑(&E)", "Help", "&Tools"}) {
    items.push_back(new TMenuItem(form));
    items.back()->SetCaption(caption);
    menu->Items()->Add(items.back());
  }
  items[3]->SetEnabled(false);
  form->SetMenu(menu);
  form->Show();
  Application->ProcessMessages();
  QMenuBar* bar = qt::FormMenuBar(form->Peer());
  ASSERT_NE(bar, nullptr);
  auto render = [&](bool kept, QImage::Format format, QColor ground) {
    EnablePaintSavings(kept);
    QImage image(bar->size(), format);
    image.fill(ground);
    bar->render(&image);
    EnablePaintSavings(true);
    return image;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"as built", [] {}},
      {"caption changed", [&] { items[0]->SetCaption("&Edit"); }},
      {"item disabled", [&] { items[2]->SetEnabled(false); }},
      {"item enabled", [&] { items[3]->SetEnabled(true); }},
  };
  for (const Step& step : steps) {
    step.change();
    Application->ProcessMessages();
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
      for (QColor ground : {QColor(Qt::white), QColor(10, 36, 106)}) {
        SCOPED_TRACE(std::string(step.what) + ", format " + std::to_string(int(format)) + ", ground " +
                     ground.name().toStdString());
        const QImage want = render(false, format, ground);
        const long before = qt::KeptMenuItemCopies();
        EXPECT_EQ(render(true, format, ground), want);  // kept, or copied from the step before
        EXPECT_EQ(render(true, format, ground), want);  // copied
        EXPECT_GE(qt::KeptMenuItemCopies() - before, long(items.size()));
      }
  }
  form->Free();
}

// A shown window's bar has its items where a layout made afresh puts them
// (the show leaves out the bar's second layout after the one of its first
// resize): at widths where every item fits and where the extension button
// takes the others, with plain and double-byte captions, and after a change.
TEST(MenuBar, AShownBarIsLaidOutAsAFreshLayoutLaysItOut) {
  struct Case {
    int width;
    std::vector<const char*> captions;
  };
  const Case cases[] = {
      {420, {"&File", "编辑(&E)", "Help", "&Tools"}},
      {120, {"&File", "编辑(&E)", "Help", "&Tools", "&Window"}},
      {60, {"工程变更单(&C)", "&Help"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width));
    TForm* form = CreateForm<TForm>(nullptr);
    form->SetBounds(0, 0, c.width, 160);
    auto* menu = new TMainMenu(form);
    std::vector<TMenuItem*> items;
    for (const char* caption : c.captions) {
      items.push_back(new TMenuItem(form));
      items.back()->SetCaption(caption);
      menu->Items()->Add(items.back());
    }
    items.front()->Add(new TMenuItem(form));
    items.front()->Items(0)->SetCaption("&Open");
    form->SetMenu(menu);
    form->Show();
    Application->ProcessMessages();
    QMenuBar* bar = qt::FormMenuBar(form->Peer());
    ASSERT_NE(bar, nullptr);
    auto layout = [&] {
      std::vector<QRect> rects;
      for (QAction* a : bar->actions()) rects.push_back(bar->actionGeometry(a));
      auto* extension = bar->findChild<QToolButton*>();
      QImage image(bar->size(), QImage::Format_RGB32);
      image.fill(Qt::white);
      bar->render(&image);
      return std::tuple(rects, extension != nullptr && extension->isVisible(), bar->height(), image);
    };
    auto afresh = [&] {
      QResizeEvent again(bar->size(), bar->size());
      QCoreApplication::sendEvent(bar, &again);
      return layout();
    };
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE(step == 0 ? "as shown" : "hidden, caption changed and shown again");
      const auto shown = layout();
      EXPECT_EQ(shown, afresh());
      if (c.width < 200) {
        EXPECT_TRUE(std::get<1>(shown)) << "the extension button shows";
      }
      form->Hide();
      items.back()->SetCaption("&Last");
      form->Show();
      Application->ProcessMessages();
    }
    form->Free();
  }
}

// The extension button of a menu bar: the icon the application's style
// keeps draws what its base style makes anew, in each direction, and the
// bars of two windows share it.
TEST(MenuBar, TheExtensionIconIsTheStylesOwn) {
  auto barIcon = [] {
    TForm* form = CreateForm<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    auto* menu = new TMainMenu(form);
    auto* item = new TMenuItem(form);
    item->SetCaption("&File");
    menu->Items()->Add(item);
    form->SetMenu(menu);
    form->HandleNeeded();
    QMenuBar* bar = qt::FormMenuBar(form->Peer());
    auto* button = bar != nullptr ? bar->findChild<QToolButton*>() : nullptr;
    QIcon icon = button != nullptr ? button->icon() : QIcon();
    form->Free();
    return icon;
  };
  auto pixels = [](const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(size, size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
  };
  for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
    QGuiApplication::setLayoutDirection(direction);
    const QIcon first = barIcon(), second = barIcon();
    ASSERT_FALSE(first.isNull());
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    const QIcon made = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    for (int size : {8, 16, 32}) {
      EXPECT_EQ(pixels(first, size), pixels(made, size)) << size;
      EXPECT_EQ(pixels(first, size, QIcon::Disabled), pixels(made, size, QIcon::Disabled)) << size;
    }
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    const QIcon vertical = style->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton);
    EXPECT_EQ(pixels(vertical, 16),
              pixels(style->baseStyle()->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton), 16));
  }
  // The two directions' icons are mirrored, not shared.
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  const QIcon ltr = barIcon();
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  const QIcon rtl = barIcon();
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  EXPECT_NE(pixels(ltr, 16), pixels(rtl, 16));
}

TEST(OwnerDrawMenu, DefaultSizesThenTheMeasureEvent) {
  TForm* form = CreateForm<TForm>(nullptr);
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(form);
  item->SetCaption("&Save");
  auto* longer = new TMenuItem(form);
  longer->SetCaption("Save &all documents");
  longer->SetShortCut(ShortCut('S', {ssCtrl, ssShift}));
  auto* line = new TMenuItem(form);
  line->SetCaption("-");
  for (TMenuItem* i : {item, longer, line}) menu->Items()->Add(i);
  TCanvas canvas;
  canvas.Font()->Assign(Screen->MenuFont());
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
  item->MeasureItem(&canvas, w1, h1);
  longer->MeasureItem(&canvas, w2, h2);
  line->MeasureItem(&canvas, w3, h3);
  EXPECT_GT(w1, canvas.TextWidth("Save"));
  EXPECT_GT(w2, w1 + canvas.TextWidth("Ctrl+Shift+S"));  // the shortcut takes room too
  EXPECT_EQ(h1, h2);
  EXPECT_GE(h1, canvas.TextHeight("W"));
  EXPECT_LT(h3, h1);  // a line is thin
  item->OnMeasureItem = TMenuMeasureItemEvent::Function([&](TObject* sender, TCanvas* c, int& w, int& h) {
    EXPECT_EQ(sender, item);
    EXPECT_EQ(c, &canvas);
    EXPECT_EQ(w, w1);  // starts from the default
    w += 100;
    h = -5;  // a nonsense height still leaves a row
  });
  int w = 0, h = 0;
  item->MeasureItem(&canvas, w, h);
  EXPECT_EQ(w, w1 + 100);
  EXPECT_EQ(h, 1);
  form->Free();
}

TEST(OwnerDrawMenu, DrawItemReadiesTheCanvasAndDrawsByDefault) {
  TForm* form = CreateForm<TForm>(nullptr);
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(form);
  item->SetCaption("&Print");
  item->SetChecked(true);
  menu->Items()->Add(item);
  TBitmap bmp;
  bmp.SetSize(120, 20);
  TRect r = Rect(0, 0, 120, 20);
  struct Case {
    bool selected, enabled;
    TColor brush, font;
  };
  for (const Case& c : {Case{false, true, clMenu, clMenuText}, Case{true, true, clHighlight, clHighlightText},
                        Case{false, false, clMenu, clGrayText}}) {
    item->SetEnabled(c.enabled);
    item->DrawItem(bmp.Canvas(), r, c.selected);
    EXPECT_EQ(ColorToRGB(bmp.Canvas()->Pixels(118, 1)), ColorToRGB(c.brush)) << c.selected;
    int ink = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 120; ++x) ink += ColorToRGB(bmp.Canvas()->Pixels(x, y)) == ColorToRGB(c.font);
    EXPECT_GT(ink, 20) << "caption and check mark";
  }
  // With OnDrawItem the handler draws alone, on the readied canvas.
  item->SetEnabled(true);
  TColor seen = clNone;
  item->OnDrawItem =
      TMenuDrawItemEvent::Function([&](TObject*, TCanvas* c, TRect, bool) { seen = c->Brush()->Color(); });
  bmp.Canvas()->Brush()->SetColor(clLime);
  bmp.Canvas()->FillRect(r);
  item->DrawItem(bmp.Canvas(), r, true);
  EXPECT_EQ(seen, clHighlight);
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->Pixels(60, 10)), ColorToRGB(clLime));
  form->Free();
}

TEST(OwnerDrawMenu, TheMenuBarIsMeasuredAndDrawnByItsItems) {
  OwnerDrawForm f;
  f.form->Show();
  Application->ProcessMessages();
  auto shot = f.form->GetFormImage();
  int menuHeight = shot->Height() - f.form->ClientHeight();
  EXPECT_GE(menuHeight, 30);  // the measured height
  ASSERT_GE(f.drawn.size(), 2u);
  std::vector<std::string> captions;
  for (const Drawn& d : f.drawn) captions.push_back(d.caption);
  EXPECT_NE(std::find(captions.begin(), captions.end(), "&File"), captions.end());
  EXPECT_NE(std::find(captions.begin(), captions.end(), "&Help"), captions.end());
  const Drawn& help =
      *std::find_if(f.drawn.begin(), f.drawn.end(), [](auto& d) { return d.caption == "&Help"; });
  EXPECT_EQ(help.rect.Width(), 90);
  EXPECT_EQ(help.rect.Height(), 30);
  EXPECT_FALSE(help.selected);
  EXPECT_EQ(help.brush, clBtnFace);
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(help.rect.Left + 45, help.rect.Top + 15)), ColorToRGB(clRed));
  EXPECT_NE(std::find(f.measured.begin(), f.measured.end(), "&File"), f.measured.end());
  // Beside the items the bar has the colour of a plain item.
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(shot->Width() - 5, menuHeight / 2)), ColorToRGB(clBtnFace));
  // Without OwnerDraw the items are Qt's again.
  f.menu->OwnerDraw = false;
  f.drawn.clear();
  f.menu->Changed();
  Application->ProcessMessages();
  f.form->GetFormImage();
  EXPECT_TRUE(f.drawn.empty());
}

TEST(OwnerDrawMenu, APopupMenuDrawsEachItemAndLine) {
  OwnerDrawForm f;
  f.form->Show();
  f.popup->Popup(50, 50);
  auto shot = qt::GrabPopupMenu();
  ASSERT_GT(shot->Width(), 0);
  // The popup's own items, in the order of their first drawing (the menu bar may repaint meanwhile).
  std::vector<Drawn> items;
  for (const Drawn& d : f.drawn)
    if (d.caption != "&File" && d.caption != "&Help") items.push_back(d);
  ASSERT_GE(items.size(), 3u);
  std::vector<std::string> captions;
  for (size_t i = 0; i < 3; ++i) captions.push_back(items[i].caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Cut", "-", "Paste"}));
  const Drawn& cut = items[0];
  const Drawn& line = items[1];
  const Drawn& paste = items[2];
  EXPECT_EQ(cut.rect.Height(), 30);
  EXPECT_EQ(paste.rect.Top, line.rect.Bottom);
  EXPECT_LT(line.rect.Height(), 30);
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(cut.rect.Left + 20, cut.rect.Top + 15)), ColorToRGB(clRed));
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(line.rect.Left + 20, (line.rect.Top + line.rect.Bottom) / 2)),
            ColorToRGB(clBlue));
  // Items freed while their menu is open are no longer asked to draw.
  f.popup->Items()->Clear();
  f.drawn.clear();
  EXPECT_GT(qt::GrabPopupMenu()->Width(), 0);
  EXPECT_TRUE(f.drawn.empty());
  qt::ClosePopupMenu();
  EXPECT_EQ(qt::GrabPopupMenu()->Width(), 0);
}

}  // namespace
}  // namespace vcl
