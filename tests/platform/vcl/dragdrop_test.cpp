// Dragging between list boxes, the mouse wheel's event, a combo's dropped
// width and text with tab stops.
#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {
namespace {

// Feeds mouse, key and control messages straight to controls with Perform and compares the events,
// cursors and measurements that result. The drag tests share DragForm, whose handlers write a log
// in the order they fire, so one comparison covers both order and coordinates. Mouse messages go
// to the source list throughout a drag, in its own coordinates, while the target reports its own:
// x is 190 less there, as the lists start at 10 and 200, and y is the same. The later tests cover
// the wheel, a combo's dropped width and tabbed text.
LPARAM At(int x, int y) { return MakeLParam(Word(x), Word(y)); }

// Two list boxes side by side, the left one dragging automatically. The form is declared first
// because the lists take it as owner in their initializers.
struct DragForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TListBox* source = new TListBox(form);
  TListBox* target = new TListBox(form);
  std::vector<std::string> log;

  DragForm() {
    form->SetBounds(0, 0, 400, 300);
    source->SetParent(form);
    source->SetBounds(10, 10, 150, 200);
    target->SetParent(form);
    target->SetBounds(200, 10, 150, 200);
    for (const char* s : {"one", "two", "three"}) source->Items()->Add(s);
    source->DragMode = dmAutomatic;
    source->OnStartDrag =
        TStartDragEvent::Function([this](TObject*, TDragObject*&) { log.push_back("start"); });
    source->OnEndDrag = TEndDragEvent::Function([this](TObject*, TObject* t, int x, int y) {
      log.push_back(std::string("end ") +
                    (t == nullptr  ? "none "
                     : t == target ? "target "
                                   : "other ") +
                    std::to_string(x) + "," + std::to_string(y));
    });
    target->OnDragOver =
        TDragOverEvent::Function([this](TObject*, TObject* s, int x, int y, TDragState st, bool& accept) {
          // Indexed by the TDragState value, so the names must stay in the order of that
          // enumeration.
          static const char* names[] = {"enter", "leave", "move"};
          log.push_back(std::string(names[st]) + " " + std::to_string(x) + "," + std::to_string(y));
          // acceptDrop is read at every event, so a test may change it after the form is built.
          accept = s == source && acceptDrop;
        });
    target->OnDragDrop = TDragDropEvent::Function([this](TObject*, TObject* s, int x, int y) {
      log.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
      auto* from = static_cast<TListBox*>(s);
      target->Items()->Add(from->Items()->Get(from->ItemIndex()));
    });
  }
  ~DragForm() { form->Free(); }
  bool acceptDrop = true;
};

TEST(DragDrop, AnAutomaticListDragsItsItemOntoAnotherThatAccepts) {
  DragForm f;
  // Two pixels inside the second row, so the press falls on "two".
  int y = f.source->ItemRect(1).Top + 2;
  f.source->Perform(WM_LBUTTONDOWN, 0, At(5, y));
  EXPECT_EQ(f.source->ItemIndex(), 1);  // the press selects first
  EXPECT_FALSE(f.source->Dragging());
  // Two pixels from the press at x = 5.
  f.source->Perform(WM_MOUSEMOVE, 0, At(7, y));  // under the threshold
  EXPECT_TRUE(f.log.empty());
  // Source coordinates: (200, y) of the source is (10, y) of the target.
  TCursor before = Screen->Cursor();
  // Far enough to start the drag, which logs "start"; the source has no OnDragOver to accept it.
  f.source->Perform(WM_MOUSEMOVE, 0, At(100, y));  // over the source: no drop here
  EXPECT_EQ(Screen->Cursor(), crNoDrop);
  f.source->Perform(WM_MOUSEMOVE, 0, At(200, y));
  EXPECT_TRUE(f.source->Dragging());
  EXPECT_EQ(Screen->Cursor(), crDrag);
  f.source->Perform(WM_MOUSEMOVE, 0, At(205, y));
  f.source->Perform(WM_LBUTTONUP, 0, At(205, y));
  EXPECT_FALSE(f.source->Dragging());
  EXPECT_EQ(Screen->Cursor(), before);
  std::string yy = std::to_string(y);
  // The release leaves the target before it drops, and the end comes last with the target named.
  // 200 - 190 gives 10, and 205 - 190 gives 15.
  EXPECT_EQ(f.log, (std::vector<std::string>{"start", "enter 10," + yy, "move 15," + yy, "leave 15," + yy,
                                             "drop 15," + yy, "end target 15," + yy}));
  ASSERT_EQ(f.target->Items()->Count(), 1);
  EXPECT_EQ(f.target->Items()->Get(0), "two");
}

TEST(DragDrop, RefusedOrCancelledDropsEndWithoutTarget) {
  struct Case {
    bool accept;
    bool escape;
    int dropX;  // source coordinates
    const char* last;
  };
  // In turn: the target refuses, Escape cancels over a willing target, and the drag passes the
  // target but is released elsewhere.
  const Case cases[] = {{false, false, 205, "end none 0,0"},
                        {true, true, 205, "end none 0,0"},
                        {true, false, 100, "end none 0,0"}};  // released over the source itself
  for (const Case& k : cases) {
    DragForm f;
    f.acceptDrop = k.accept;
    f.source->Perform(WM_LBUTTONDOWN, 0, At(5, 5));
    f.source->Perform(WM_MOUSEMOVE, 0, At(205, 5));
    f.source->Perform(WM_MOUSEMOVE, 0, At(k.dropX, 5));
    if (k.escape) {
      f.source->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
      EXPECT_FALSE(f.source->Dragging());
    }
    // After Escape the drag is already over, so this release must not log a second "end"; the
    // count below checks that.
    f.source->Perform(WM_LBUTTONUP, 0, At(k.dropX, 5));
    ASSERT_FALSE(f.log.empty());
    EXPECT_EQ(f.log.front(), "start");
    EXPECT_NE(f.log.back().find("end none"), std::string::npos) << f.log.back();
    EXPECT_EQ(std::count_if(f.log.begin(), f.log.end(), [](auto& s) { return s.rfind("end", 0) == 0; }), 1);
    EXPECT_EQ(f.target->Items()->Count(), 0);
  }
}

TEST(DragDrop, AClickWithoutMovingIsNoDragAndManualModeNeverDrags) {
  DragForm f;
  int clicks = 0, plainClicks = 0;
  f.source->OnClick = TNotifyEvent::Function([&](TObject*) { ++clicks; });
  f.target->OnClick = TNotifyEvent::Function([&](TObject*) { ++plainClicks; });
  // With the same rows, a click on the target gives the number of OnClick events a plain list
  // fires.
  f.target->Items()->Assign(f.source->Items());
  f.source->ClickAt(5, 5);
  f.target->ClickAt(5, 5);
  EXPECT_TRUE(f.log.empty());
  EXPECT_GT(clicks, 0);
  EXPECT_EQ(clicks, plainClicks);  // as a list that does not drag
  EXPECT_EQ(f.source->ItemIndex(), 0);
  f.source->DragMode = dmManual;
  f.source->Perform(WM_LBUTTONDOWN, 0, At(5, 5));
  f.source->Perform(WM_MOUSEMOVE, 0, At(205, 5));
  f.source->Perform(WM_LBUTTONUP, 0, At(205, 5));
  EXPECT_TRUE(f.log.empty());
}

TEST(DragDrop, BeginDragByCodeAndTheDragObject) {
  DragForm f;
  f.source->DragMode = dmManual;
  TDragObject object;
  TObject* seen = nullptr;
  // Puts an own drag object in place of the list, so the target's OnDragOver receives &object as
  // its source.
  f.source->OnStartDrag = TStartDragEvent::Function([&](TObject*, TDragObject*& o) { o = &object; });
  f.target->OnDragOver = TDragOverEvent::Function(
      [&](TObject*, TObject* s, int, int, TDragState, bool& accept) { accept = (seen = s) != nullptr; });
  // The fixture's drop handler casts the source to TListBox, which &object is not.
  f.target->OnDragDrop = nullptr;
  // Manual mode starts no drag here, but the move sets the mouse position BeginDrag works from:
  // 205 is 15 in the target.
  f.source->Perform(WM_MOUSEMOVE, 0, At(205, 5));
  f.source->BeginDrag(true);
  EXPECT_TRUE(f.source->Dragging());
  EXPECT_EQ(seen, &object);
  f.source->EndDrag(true);
  EXPECT_FALSE(f.source->Dragging());
  EXPECT_EQ(f.log.back(), "end target 15,5");
}

TEST(DragDrop, FreeingTheTargetWhileDraggingIsSafe) {
  DragForm f;
  f.source->Perform(WM_LBUTTONDOWN, 0, At(5, 5));
  f.source->Perform(WM_MOUSEMOVE, 0, At(205, 5));
  delete f.target;
  // The form no longer owns the deleted list; clearing the pointer keeps the log handler from
  // comparing with a dead address.
  f.target = nullptr;
  f.source->Perform(WM_LBUTTONUP, 0, At(205, 5));
  EXPECT_EQ(f.log.back(), "end none 0,0");
}

TEST(MouseWheel, HandledStopsTheScrollingAndUnhandledScrolls) {
  DragForm f;
  // With 43 rows the list is taller than its 200 pixels and has something to scroll.
  for (int i = 0; i < 40; ++i) f.source->Items()->Add("row" + std::to_string(i));
  bool handle = true;
  int delta = 0;
  TPoint pos;
  f.source->OnMouseWheel =
      TMouseWheelEvent::Function([&](TObject*, TShiftState, int d, TPoint p, bool& handled) {
        delta = d;
        pos = p;
        handled = handle;
      });
  // The wheel's delta is the signed high word: -120 becomes 0xFF88, and going through Word keeps
  // the sign bits out of the rest.
  WPARAM down = WPARAM(DWORD(Word(SmallInt(-120))) << 16);
  EXPECT_EQ(f.source->Perform(WM_MOUSEWHEEL, down, At(30, 40)), 1);
  EXPECT_EQ(delta, -120);
  EXPECT_EQ(pos, (TPoint{30, 40}));
  EXPECT_EQ(f.source->TopIndex(), 0);
  handle = false;
  f.source->Perform(WM_MOUSEWHEEL, down, At(30, 40));
  EXPECT_GT(f.source->TopIndex(), 0);
  // A control without its own scrolling passes the wheel to the parent's event.
  int formDelta = 0;
  f.form->OnMouseWheel = TMouseWheelEvent::Function(
      [&](TObject*, TShiftState, int d, TPoint, bool& handled) { formDelta = d, handled = true; });
  auto* edit = new TEdit(f.form);
  edit->SetParent(f.form);
  EXPECT_EQ(edit->Perform(WM_MOUSEWHEEL, WPARAM(DWORD(120) << 16), 0), 1);
  EXPECT_EQ(formDelta, 120);
}

TEST(ComboBox, DroppedWidthIsNeverNarrowerThanTheCombo) {
  auto* form = CreateForm<TForm>(nullptr);
  auto* combo = new TComboBox(form);
  combo->SetParent(form);
  combo->SetBounds(20, 30, 100, 21);
  for (int i = 0; i < 3; ++i) combo->Items()->Add("x");
  EXPECT_EQ(combo->DroppedWidth(), 100);
  EXPECT_EQ(combo->Perform(CB_SETDROPPEDWIDTH, 250), 250);
  EXPECT_EQ(combo->Perform(CB_GETDROPPEDWIDTH), 250);
  // 40 is below the combo's own 100, so 100 is reported.
  combo->SetDroppedWidth(40);
  EXPECT_EQ(combo->DroppedWidth(), 100);
  combo->SetDroppedWidth(180);
  TRect r = combo->DropDownRect();
  TPoint below = combo->ClientToScreen({0, 21});
  // The list opens right under the 21 pixel high combo: the set width, three rows and two more
  // pixels.
  EXPECT_EQ(r, Bounds(below.x, below.y, 180, 3 * combo->ItemHeight + 2));
  form->Free();
}

TEST(TabbedText, TabsStopAtTheGivenPositions) {
  TCanvas c;
  int x = c.TextWidth("x"), ab = c.TextWidth("ab"), a = c.TextWidth("a");
  int h = c.TextHeight("Wg");
  auto width = [&](const AnsiString& s, int n, const int* tabs) {
    // The low word is the width, the high word the height; a count of -1 takes the whole string.
    return int(LoWord(GetTabbedTextExtent(&c, s, -1, n, tabs)));
  };
  EXPECT_EQ(width("ab", 0, nullptr), ab);
  EXPECT_EQ(HiWord(GetTabbedTextExtent(&c, "ab", -1, 0, nullptr)), h);
  EXPECT_EQ(width("a\t", 0, nullptr), 8 * x);  // default: every 8 average widths
  const int every40[] = {40};
  // A single stop repeats at its multiples, so one tab reaches 40 and two reach 80.
  EXPECT_EQ(width("a\ta", 1, every40), 40 + a);
  EXPECT_EQ(width("a\t\ta", 1, every40), 80 + a);
  const int stops[] = {30, 100};
  // Several stops are positions, not distances: the first tab goes to 30, the second to 100.
  EXPECT_EQ(width("a\ta\ta", 2, stops), 100 + a);
  EXPECT_EQ(width("a\ta\ta\t", 2, stops), 100 + a + c.TextWidth(" "));  // past the last stop: a blank
  EXPECT_EQ(width("ab\tzz", 1, every40), width("ab\t", 1, every40) + c.TextWidth("zz"));
  EXPECT_EQ(LoWord(GetTabbedTextExtent(&c, "ab\tzz", 2, 1, every40)), ab);  // count cuts the text
  // Drawing moves the pen to the end; the origin shifts the stops.
  TBitmap bmp;
  bmp.SetWidth(200);
  bmp.SetHeight(30);
  // Text starts at 10 and stops count from origin 10, so the tab lands at 50: the extent is 40 +
  // a, the pen ends at 50 + a.
  DWORD e = TabbedTextOut(bmp.Canvas(), 10, 0, "a\ta", -1, 1, every40, 10);
  EXPECT_EQ(LoWord(e), 40 + a);
  EXPECT_EQ(bmp.Canvas()->PenPos().x, 50 + a);
}

}  // namespace
}  // namespace vcl
