/*
 * Shows the song list as a dark overlay with a white header and table, sized from the superview
 * and the screen. initWithSuperView builds everything and makes the overlay its own table's data
 * source and delegate, so the rows are read straight from arySongList. Names are stripped of their
 * marker for display and for comparison with defaultSong, while a tap hands the untouched entry to
 * the delegate. Closing is only reported to the delegate; the overlay does not remove itself.
 */
#include "SDCardMusicList.h"

#include "Classes/UIKit/PaddingTableViewCell.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"

using namespace platform::ui;

namespace {

// The title of the header with its grey line along the bottom.
class UnderlinedTitle : public Label {
 public:
  using Label::Label;
  double lineWidth = 0;
  void draw(Canvas& c) override {
    Label::draw(c);
    c.fillRect({0, bounds().height() - 1, lineWidth, 1}, Color::rgba(0.8, 0.8, 0.8, 1));
  }
};

}  // namespace

std::string SDCardMusicList::shownName(const std::string& entry) {
  std::string out = entry;
  // The search starts over after each removal, so a marker formed by the removal goes too:
  // "a||ff.mp3" ends as "a.mp3".
  for (size_t at; (at = out.find("|f")) != std::string::npos;) out.erase(at, 2);
  return out;
}

Rect SDCardMusicList::initViewSize(const View& superView) {
  if (isPad()) return superView.frame();
  return {superView.frame().origin, Application::shared().screenBounds().size};
}

// On an upright phone 64 points are taken off the height before scaling: 320 by 568 gives a list
// of about 288 by 403 at x 16, y 50. Landscape and tablets scale the full height by 0.6, and on a
// tablet the result then moves up by 64.
Rect SDCardMusicList::adjustTableSize() const {
  const double W = bounds().width(), H = bounds().height();
  const auto& app = Application::shared();
  double w, h, y;
  if (isLandscape(app.statusBarOrientation()) || app.isPad()) {
    h = 0.6f * H;
    w = 0.8f * W;
    y = (H - h) / 2;
  } else {
    const double H2 = H - 64;
    h = 0.8f * H2;
    w = 0.9f * W;
    y = (H2 - h) / 2;
  }
  const double x = (W - w) / 2;
  if (app.isPad()) y -= 64;
  return {x, y, w, h};
}

std::shared_ptr<SDCardMusicList> SDCardMusicList::initWithSuperView(const std::shared_ptr<View>& superView,
                                                                    const std::vector<std::string>& songList,
                                                                    std::weak_ptr<SDCardMusicListDelegate> delegate,
                                                                    const std::string& defaultSelect) {
  // Without a superview the overlay starts as an empty rectangle.
  auto v = std::make_shared<SDCardMusicList>(superView ? initViewSize(*superView) : Rect{});
  v->arySongList = songList;
  v->theSuperView = superView;
  v->defaultSong = defaultSelect;
  v->setTestId("sdCardMusicList");
  v->setBackgroundColor(Color::black());
  v->setAlpha(0.9);
  const Rect t = v->adjustTableSize();
  v->header = make<View>(Rect{t.x(), t.y(), t.width(), kHeaderHeight});
  v->header->setBackgroundColor(Color::white());
  auto close = std::make_shared<Button>(Rect{t.width() - 44, 0, 44, 44}, ButtonType::Custom);
  close->setBackgroundImage(Image::named("liveview_lullaby_control_SDcard_menu_close_normal"));
  close->setTestId("sdMusicListClose");
  std::weak_ptr<SDCardMusicList> weak = v;
  close->addTarget(
      v.get(),
      [weak](Control&) {
        if (auto self = weak.lock()) self->closeSongList();
      },
      TouchUpInside, "closeSongList");
  v->header->addSubview(close);
  // The label stops 44 points short to leave the close button free, while the line below it is
  // given the header's full width.
  auto title = std::make_shared<UnderlinedTitle>(Rect{0, 0, t.width() - 44, 44});
  title->lineWidth = t.width();
  title->setText("  " + platform::localizedString("title_sd_musiclist"));
  title->setTextColor(Color::rgba(0, 0.69, 0.816, 1));
  title->setFont(Font::systemFont(13));
  title->setTestId("sdMusicListTitle");
  v->header->addSubview(title);
  v->addSubview(v->header);
  v->tableView = make<TableView>(Rect{t.x(), t.y() + kHeaderHeight, t.width(), t.height() - kHeaderHeight});
  v->tableView->setTestId("sdMusicTable");
  v->tableView->setBackgroundColor(Color::white());
  v->tableView->setDataSource(v);
  v->tableView->setDelegate(v);
  v->theDelegate = std::move(delegate);
  v->addSubview(v->tableView);
  // The first load comes last because the rows need the song list, the default song and the data
  // source in place.
  v->tableView->reloadData();
  return v;
}

void SDCardMusicList::updateSongList(const std::vector<std::string>& list) {
  arySongList = list;
  tableView->reloadData();
}

void SDCardMusicList::closeSongList() {
  if (auto d = theDelegate.lock()) d->closeSDcardMusicList(*this);
}

int64_t SDCardMusicList::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(arySongList.size());
}

std::shared_ptr<TableViewCell> SDCardMusicList::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = tv.dequeueReusableCellWithIdentifier("Cell");
  if (!cell) {
    auto c = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "Cell");
    c->setPadding(isPad() ? 50 : 0);
    cell = c;
  }
  cell->setAlpha(1);
  cell->setUserInteractionEnabled(true);
  cell->textLabel()->setEnabled(true);
  cell->textLabel()->setBackgroundColor(Color::clear());
  if (auto detail = cell->detailTextLabel()) detail->setBackgroundColor(Color::clear());
  cell->setBackgroundColor(Color::white());
  const size_t row = static_cast<size_t>(ip.row);
  // A row past the end gets an empty name instead of an out-of-range read. Row 0 holding
  // "Rain|f.mp3" shows as "1. Rain.mp3".
  const std::string name = row < arySongList.size() ? shownName(arySongList[row]) : std::string();
  cell->textLabel()->setText(std::to_string(ip.row + 1) + ". " + name);
  cell->textLabel()->setFont(Font::systemFont(12));
  // A reused cell must not keep the mark of the row it showed before.
  cell->setHighlighted(false, false);
  // The comparison uses the shown name, so defaultSong matches only when it is given without the
  // marker.
  cell->setSelected(!defaultSong.empty() && name == defaultSong);
  return cell;
}

// Applies the highlight once more just before the row is shown, by the same comparison as in
// cellForRowAtIndexPath; the two must stay alike.
void SDCardMusicList::willDisplayCell(TableView&, TableViewCell& cell, const IndexPath& ip) {
  if (defaultSong.empty()) return;
  const size_t row = static_cast<size_t>(ip.row);
  if (row >= arySongList.size()) return;
  cell.setHighlighted(shownName(arySongList[row]) == defaultSong, false);
}

void SDCardMusicList::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  const size_t row = static_cast<size_t>(ip.row);
  if (row >= arySongList.size()) return;
  // Sends the raw entry, since the shown name no longer tells whether the marker was there.
  if (auto d = theDelegate.lock()) d->didSelectSDMusic(arySongList[row]);
}
