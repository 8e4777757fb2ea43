/*
 * Asks a data source and a delegate for sections, heights, titles and cells, stacks them from top
 * to bottom as subviews, and turns taps into row selection. reloadData returns the old cells to
 * the reuse pool and rebuilds sections_ with a cell request for each row, on screen or not;
 * layoutContent then fills in the positions. The lookups by point or rectangle and the scrolling
 * to a row read those positions, so a layout must follow each change of sections_. The user
 * methods consult the delegate or data source, while selecting from code does not.
 */
#include "platform/ui/TableView.h"

#include <utility>

#include "platform/ui/Canvas.h"

namespace platform::ui {

// Cells.

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View({0, 0, 320, 44}), style_(style), reuseId_(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::white());
  // Created here but not yet added to the cell; the first label or image asked for, or else the
  // first layout, adds it.
  content_ = std::make_shared<View>(Rect{0, 0, 320, 44});
  content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
}

const std::shared_ptr<Label>& TableViewCell::textLabel() {
  // Made on first request, so a cell that never asked for a label has none, and layout and
  // describe() must test for null.
  if (!text_) {
    text_ = std::make_shared<Label>();
    text_->setFont(Font::systemFont(17));
    if (!content_->superview()) insertSubview(content_, 0);
    content_->addSubview(text_);
    setNeedsLayout();
  }
  return text_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  // This style has no second label, so callers must be ready for null.
  if (style_ == TableViewCellStyle::Default) return nullptr;
  if (!detail_) {
    detail_ = std::make_shared<Label>();
    bool subtitle = style_ == TableViewCellStyle::Subtitle;
    detail_->setFont(Font::systemFont(subtitle ? 12 : 17));
    detail_->setTextColor(style_ == TableViewCellStyle::Value1 ? Color::rgba(0.45, 0.45, 0.47, 1) : Color::black());
    if (style_ == TableViewCellStyle::Value1) detail_->setTextAlignment(TextAlignment::Right);
    if (!content_->superview()) insertSubview(content_, 0);
    content_->addSubview(detail_);
    setNeedsLayout();
  }
  return detail_;
}

const std::shared_ptr<ImageView>& TableViewCell::imageView() {
  if (!image_) {
    image_ = std::make_shared<ImageView>();
    if (!content_->superview()) insertSubview(content_, 0);
    content_->addSubview(image_);
    setNeedsLayout();
  }
  return image_;
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(v);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  if (backgroundView_) {
    backgroundView_->setFrame({0, 0, bounds().width(), bounds().height()});
    // Index 0 keeps the background behind the content and the accessory.
    insertSubview(backgroundView_, 0);
  }
}

// Records the state alone; draw() reads it to decide on the grey fill.
void TableViewCell::setSelected(bool s, bool) {
  selected_ = s;
}
void TableViewCell::setHighlighted(bool h, bool) {
  highlighted_ = h;
}
void TableViewCell::setEditing(bool e, bool) {
  editing_ = e;
}

void TableViewCell::layoutSubviews() {
  // With a background view the content goes in at index 1, so that the background stays beneath
  // it.
  if (!content_->superview()) insertSubview(content_, backgroundView_ ? 1 : 0);
  double w = bounds().width(), h = bounds().height();
  double accW = 0;
  if (accessoryView_) {
    Rect a = accessoryView_->frame();
    // The accessory keeps its size and a 15 point margin on the right. One 50 wide in a 320 wide
    // cell sits at 255, and the content is left with 255.
    accW = a.width() + 15;
    accessoryView_->setFrame({w - a.width() - 15, (h - a.height()) / 2, a.width(), a.height()});
  } else if (accessory_ != TableViewCellAccessory::None) {
    // The drawn marks have no view to measure, so a fixed strip is reserved; draw() places them
    // inside these 33 points.
    accW = 33;
  }
  if (backgroundView_) backgroundView_->setFrame({0, 0, w, h});
  content_->setFrame({0, 0, std::max(0.0, w - accW), h});
  double cw = content_->bounds().width();
  // Indentation adds to the left margin of 15: level 2 with a width of 10 starts at 35.
  double x = 15 + indentWidth_ * static_cast<double>(indentLevel_);
  // An image view without an image takes no room, so the text does not shift.
  if (image_ && image_->image()) {
    Size s = image_->image()->size();
    image_->setFrame({x, (h - s.height) / 2, s.width, s.height});
    x += s.width + 15;
  }
  // Leaves 10 points free on the right: a plain 320 wide cell without image, accessory or
  // indentation has 320 - 15 - 10 = 295 for text.
  double avail = std::max(0.0, cw - x - 10);
  switch (style_) {
    case TableViewCellStyle::Default:
      if (text_) text_->setFrame({x, 0, avail, h});
      break;
    case TableViewCellStyle::Value1:
    case TableViewCellStyle::Value2: {
      // The title takes the width it needs, up to all there is, and the detail gets the rest after
      // a gap of 8. With 295 available and a title of 100, the detail starts at 123 and is 187
      // wide.
      double tw = text_ ? std::min(avail, text_->textSizeWithin(1e9).width) : 0;
      if (text_) text_->setFrame({x, 0, tw, h});
      if (detail_) detail_->setFrame({x + tw + 8, 0, std::max(0.0, avail - tw - 8), h});
      break;
    }
    case TableViewCellStyle::Subtitle: {
      double th = text_ ? text_->font().lineHeight() : 0;
      // An empty detail counts as no height, so that the title alone is centred.
      double dh = detail_ && !detail_->text().empty() ? detail_->font().lineHeight() : 0;
      // Both lines are centred as one block: heights 20 and 14 in a 60 point cell start at 13.
      double top = (h - th - dh) / 2;
      if (text_) text_->setFrame({x, top, avail, th});
      if (detail_) detail_->setFrame({x, top + th, avail, dh});
      break;
    }
  }
}

void TableViewCell::draw(Canvas& c) {
  double w = bounds().width(), h = bounds().height();
  // A selection style of None suppresses the fill even though the flags may be set.
  if ((selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None)
    c.fillRect({0, 0, w, h}, Color::rgba(0.85, 0.85, 0.87, 1));
  // An accessory view replaces the drawn mark, the same precedence as in layoutSubviews.
  if (!accessoryView_) {
    Color g = Color::rgba(0.78, 0.78, 0.8, 1);
    if (accessory_ == TableViewCellAccessory::DisclosureIndicator) {
      c.line({w - 22, h / 2 - 6}, {w - 16, h / 2}, g, 2);
      c.line({w - 16, h / 2}, {w - 22, h / 2 + 6}, g, 2);
    } else if (accessory_ == TableViewCellAccessory::Checkmark) {
      c.line({w - 28, h / 2}, {w - 23, h / 2 + 5}, Color::systemBlue(), 2);
      c.line({w - 23, h / 2 + 5}, {w - 14, h / 2 - 6}, Color::systemBlue(), 2);
    } else if (accessory_ == TableViewCellAccessory::DetailDisclosureButton) {
      // A radius of 9 on an 18 point square makes a circle.
      c.strokeRoundedRect({w - 30, h / 2 - 9, 18, 18}, 9, Color::systemBlue(), 1.5);
    }
  }
  if (separator_) c.line({15, h - 0.25}, {w, h - 0.25}, Color::rgba(0.78, 0.78, 0.8, 1), 0.5);
}

void TableViewCell::touchesBegan(const Touches& t) {
  if (selectionStyle_ != TableViewCellSelectionStyle::None) setHighlighted(true, false);
  View::touchesBegan(t);
}

void TableViewCell::touchesMoved(const Touches& t) {
  // A finger that leaves the row takes its highlight along.
  if (!t.empty() && highlighted_ && !bounds().contains(t[0].locationInView(this))) setHighlighted(false, false);
  View::touchesMoved(t);
}

void TableViewCell::touchesEnded(const Touches& t) {
  // Ends the highlight whatever the tap did; a row that was selected stays grey through selected_.
  setHighlighted(false, false);
  View::touchesEnded(t);
}

void TableViewCell::touchesCancelled(const Touches& t) {
  setHighlighted(false, false);
  View::touchesCancelled(t);
}

std::string TableViewCell::describe() const {
  std::string d;
  if (text_) d += "text=\"" + text_->text() + "\"";
  if (detail_) d += " detail=\"" + detail_->text() + "\"";
  if (accessory_ == TableViewCellAccessory::Checkmark) d += " checkmark";
  if (accessory_ == TableViewCellAccessory::DisclosureIndicator) d += " disclosure";
  if (selected_) d += " selected";
  return d;
}

// Delegate defaults.

double TableViewDelegate::heightForRowAtIndexPath(TableView& tv, const IndexPath&) {
  return tv.rowHeight();
}
double TableViewDelegate::heightForHeaderInSection(TableView& tv, int64_t s) {
  // Goes back to the table, which picks the height by whether the section has a title or a view.
  return tv.defaultHeaderHeight(s);
}
double TableViewDelegate::heightForFooterInSection(TableView& tv, int64_t s) {
  return tv.defaultFooterHeight(s);
}

// Table.

TableView::TableView(Rect frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      headerHeight_(style == TableViewStyle::Grouped ? 28 : 22),
      footerHeight_(style == TableViewStyle::Grouped ? 28 : 22) {
  setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgba(0.937, 0.937, 0.957, 1) : Color::white());
  // A short list can still be pulled down (to refresh it).
  setAlwaysBounceVertical(true);
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
  delegate_ = d;
  // The same object also receives the scroll callbacks, so one call sets both roles.
  setScrollDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
}

double TableView::defaultHeaderHeight(int64_t section) {
  auto ds = dataSource_.lock();
  auto dl = delegate_.lock();
  // Full height needs a title or a view; otherwise a grouped table keeps a gap of 10 and a plain
  // one has none. The data source and delegate are asked again in reloadData, so their answers
  // should agree between calls.
  bool has = (ds && ds->titleForHeaderInSection(*this, section)) || (dl && dl->viewForHeaderInSection(*this, section));
  return has ? headerHeight_ : style_ == TableViewStyle::Grouped ? 10 : 0;
}

double TableView::defaultFooterHeight(int64_t section) {
  auto ds = dataSource_.lock();
  auto dl = delegate_.lock();
  bool has = (ds && ds->titleForFooterInSection(*this, section)) || (dl && dl->viewForFooterInSection(*this, section));
  return has ? footerHeight_ : style_ == TableViewStyle::Grouped ? 10 : 0;
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
  if (tableHeader_) tableHeader_->removeFromSuperview();
  tableHeader_ = std::move(v);
  if (tableHeader_) addSubview(tableHeader_);
  // Before the first load the layout is left to layoutSubviews, which loads the data as well.
  if (loaded_) layoutContent();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
  if (tableFooter_) tableFooter_->removeFromSuperview();
  tableFooter_ = std::move(v);
  if (tableFooter_) addSubview(tableFooter_);
  if (loaded_) layoutContent();
}

// Takes the cells, headers and footers out of the table and forgets the sections. Selection and
// highlight are cleared first, so that a pooled cell does not bring them to its next row.
void TableView::recycleAll() {
  for (auto& s : sections_) {
    for (auto& c : s.cells) {
      if (!c) continue;
      c->removeFromSuperview();
      c->setSelected(false, false);
      c->setHighlighted(false, false);
      // A cell without an identifier could not be found again, so it is not pooled.
      if (!c->reuseIdentifier().empty()) reuse_[c->reuseIdentifier()].push_back(c);
    }
    if (s.header) s.header->removeFromSuperview();
    if (s.footer) s.footer->removeFromSuperview();
  }
  sections_.clear();
}

void TableView::registerCell(const std::string& id, std::function<std::shared_ptr<TableViewCell>()> factory) {
  factories_[id] = std::move(factory);
}

// Tries the pool first, then the registered factory. Null means neither could supply a cell, and
// the data source has to make its own.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& id) {
  auto it = reuse_.find(id);
  if (it != reuse_.end() && !it->second.empty()) {
    auto c = it->second.back();
    // Taken out of the pool, so that one cell cannot serve two rows.
    it->second.pop_back();
    c->prepareForReuse();
    return c;
  }
  if (auto f = factories_.find(id); f != factories_.end() && f->second) {
    auto c = f->second();
    // The identifier lets recycleAll put the new cell into the right pool later.
    if (c) c->setReuseIdentifier(id);
    return c;
  }
  return nullptr;
}

void TableView::reloadData() {
  auto keep = shared_from_this();
  ++reloads_;
  // Set before the callbacks run, so a layout triggered by one of them does not start a second
  // load.
  loaded_ = true;
  // Must come before the cells are requested: it fills the pool that dequeueing draws from.
  recycleAll();
  selected_.clear();
  auto ds = dataSource_.lock();
  auto dl = delegate_.lock();
  // Supplies the default answers when no delegate is set, so the code below can use d without a
  // null test.
  TableViewDelegate fallback;
  TableViewDelegate& d = dl ? *dl : fallback;
  // Without a data source there are no sections, so the loops below do not run and ds is not used.
  // A negative count is treated as zero.
  int64_t n = ds ? std::max<int64_t>(0, ds->numberOfSectionsInTableView(*this)) : 0;
  sections_.resize(static_cast<size_t>(n));
  for (int64_t s = 0; s < n; ++s) {
    auto& sec = sections_[static_cast<size_t>(s)];
    int64_t rows = std::max<int64_t>(0, ds->numberOfRowsInSection(*this, s));
    sec.headerH = std::max(0.0, d.heightForHeaderInSection(*this, s));
    sec.footerH = std::max(0.0, d.heightForFooterInSection(*this, s));
    sec.header = d.viewForHeaderInSection(*this, s);
    // A view from the delegate wins over a title, and a title is used just when the section has
    // height for it.
    if (!sec.header && sec.headerH > 0) {
      if (auto title = ds->titleForHeaderInSection(*this, s)) {
        // Made at the table's width, so the title's label keeps its margins as the header is sized.
        const double w = bounds().width();
        auto h = std::make_shared<View>(Rect{0, 0, w, sec.headerH});
        // A plain table gets a pale band; in a grouped one the table's own background shows
        // through.
        h->setBackgroundColor(style_ == TableViewStyle::Plain ? Color::rgba(0.97, 0.97, 0.97, 1) : Color::clear());
        auto l = std::make_shared<Label>(Rect{15, 0, std::max(0.0, w - 30), sec.headerH});
        l->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        l->setText(*title);
        l->setFont(style_ == TableViewStyle::Plain ? Font::boldSystemFont(15) : Font::systemFont(13));
        l->setTextColor(style_ == TableViewStyle::Plain ? Color::black() : Color::rgba(0.40, 0.40, 0.42, 1));
        h->addSubview(l);
        sec.header = h;
      }
    }
    sec.footer = d.viewForFooterInSection(*this, s);
    if (!sec.footer && sec.footerH > 0) {
      if (auto title = ds->titleForFooterInSection(*this, s)) {
        auto f = std::make_shared<View>();
        auto l = std::make_shared<Label>(Rect{15, 0, 290, sec.footerH});
        l->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        l->setText(*title);
        l->setFont(Font::systemFont(13));
        l->setNumberOfLines(0);
        l->setTextColor(Color::rgba(0.40, 0.40, 0.42, 1));
        f->addSubview(l);
        sec.footer = f;
      }
    }
    for (int64_t r = 0; r < rows; ++r) {
      IndexPath ip{s, r};
      // Heights and cells grow together, one entry per row even if the cell is null, so one index
      // serves both.
      sec.rowH.push_back(std::max(0.0, d.heightForRowAtIndexPath(*this, ip)));
      auto cell = ds->cellForRowAtIndexPath(*this, ip);
      sec.cells.push_back(cell);
    }
  }
  // Frames are set before the will-display calls, so the delegate sees each cell at its final
  // place and size.
  layoutContent();
  for (int64_t s = 0; s < n; ++s) {
    auto& sec = sections_[static_cast<size_t>(s)];
    for (size_t r = 0; r < sec.cells.size(); ++r)
      if (sec.cells[r]) d.willDisplayCell(*this, *sec.cells[r], {s, static_cast<int64_t>(r)});
  }
}

// Walks down the sections with a running y and stores where each header and row begins. With no
// table header, a section header of 22 and two rows of 44 put the rows at 22 and 66, and the
// content ends at 110 if there is no footer. It can be repeated without asking for new cells.
void TableView::layoutContent() {
  double w = bounds().width();
  double y = 0;
  if (tableHeader_) {
    tableHeader_->setFrame({0, 0, w, tableHeader_->frame().height()});
    y += tableHeader_->frame().height();
  }
  // New section views and cells go in at this low index, so subviews already above it stay in
  // front of them.
  size_t at = tableHeader_ ? 1 : 0;
  for (auto& sec : sections_) {
    sec.headerY = y;
    if (sec.header) {
      // A header keeps its own width, but never reaches past the table's right edge (one made
      // before the table was narrowed, as in a split view's detail column, would).
      const double hx = sec.header->frame().x();
      // A header without a width gets the table's; one that has its own keeps it, subject to the
      // limit below.
      double hw = sec.header->frame().width() > 0 && sec.header->frame().width() != w ? sec.header->frame().width() : w;
      // A header 768 wide at x 0 in a table of 447 is cut to 447. The second test keeps the width
      // positive when the header starts beyond the right edge.
      if (hx + hw > w && w > hx) hw = w - hx;
      sec.header->setFrame({hx, y, hw, sec.headerH});
      if (sec.header->superview().get() != this) insertSubview(sec.header, at);
    }
    y += sec.headerH;
    sec.rowY.clear();
    for (size_t r = 0; r < sec.cells.size(); ++r) {
      // A row without a cell still gets a position and takes up its height, so rowY stays in step
      // with rowH.
      sec.rowY.push_back(y);
      if (auto& c = sec.cells[r]) {
        c->setShowsSeparator(separatorStyle_ != TableViewSeparatorStyle::None);
        c->setFrame({0, y, w, sec.rowH[r]});
        c->setEditing(editing_, false);
        if (c->superview().get() != this) insertSubview(c, at);
        c->setNeedsLayout();
        // Laid out at once, so that the labels inside have their frames when this method returns.
        c->layoutIfNeeded();
      }
      y += sec.rowH[r];
    }
    if (sec.footer) {
      sec.footer->setFrame({0, y, w, sec.footerH});
      if (sec.footer->superview().get() != this) insertSubview(sec.footer, at);
    }
    y += sec.footerH;
  }
  if (tableFooter_) {
    tableFooter_->setFrame({0, y, w, tableFooter_->frame().height()});
    y += tableFooter_->frame().height();
  }
  // The scroll view derives its largest offset from this size, so it has to be the full height of
  // the stack.
  setContentSize({w, y});
}

// The first layout loads the data; later ones, such as after a resize, just reposition what is
// there.
void TableView::layoutSubviews() {
  if (!loaded_)
    reloadData();
  else
    layoutContent();
}

int64_t TableView::numberOfRowsInSection(int64_t s) const {
  if (s < 0 || s >= numberOfSections()) return 0;
  return static_cast<int64_t>(sections_[static_cast<size_t>(s)].cells.size());
}

// Null means either an index out of range or a row for which the data source gave no cell.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
  if (ip.section < 0 || ip.section >= numberOfSections() || ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section))
    return nullptr;
  return sections_[static_cast<size_t>(ip.section)].cells[static_cast<size_t>(ip.row)];
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  for (size_t s = 0; s < sections_.size(); ++s)
    for (size_t r = 0; r < sections_[s].cells.size(); ++r)
      if (sections_[s].cells[r].get() == cell) return IndexPath{int64_t(s), int64_t(r)};
  return std::nullopt;
}

// Takes a point in content coordinates and looks at y alone. Each row owns its top edge but not
// its bottom one: with rows of 44 at 22 and 66, y 66 is the second row. A point on a header or
// footer finds none.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
  for (size_t s = 0; s < sections_.size(); ++s)
    for (size_t r = 0; r < sections_[s].rowY.size(); ++r)
      if (p.y >= sections_[s].rowY[r] && p.y < sections_[s].rowY[r] + sections_[s].rowH[r])
        return IndexPath{int64_t(s), int64_t(r)};
  return std::nullopt;
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) const {
  // A row within range has a rectangle even if it has no cell.
  if (!cellForRowAtIndexPath(ip) && (ip.section >= numberOfSections() || ip.row >= numberOfRowsInSection(ip.section)))
    return {};
  auto& sec = sections_[static_cast<size_t>(ip.section)];
  return {0, sec.rowY[static_cast<size_t>(ip.row)], bounds().width(), sec.rowH[static_cast<size_t>(ip.row)]};
}

Rect TableView::rectForHeaderInSection(int64_t s) const {
  if (s < 0 || s >= numberOfSections()) return {};
  auto& sec = sections_[static_cast<size_t>(s)];
  // Covers the full width of the table, even where the header view itself is narrower.
  return {0, sec.headerY, bounds().width(), sec.headerH};
}

std::shared_ptr<View> TableView::headerViewForSection(int64_t s) const {
  if (s < 0 || s >= numberOfSections()) return nullptr;
  return sections_[static_cast<size_t>(s)].header;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> out;
  // The bounds origin is the content offset, so the bounds are the visible part of the content, in
  // the same coordinates as rowY.
  Rect visible = bounds();
  for (size_t s = 0; s < sections_.size(); ++s)
    for (size_t r = 0; r < sections_[s].rowY.size(); ++r)
      if (Rect(0, sections_[s].rowY[r], bounds().width(), sections_[s].rowH[r]).intersects(visible))
        out.push_back({int64_t(s), int64_t(r)});
  return out;
}

// Can be shorter than the list of visible rows, because rows without a cell are left out.
std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (auto& ip : indexPathsForVisibleRows())
    if (auto c = cellForRowAtIndexPath(ip)) out.push_back(c);
  return out;
}

// Sends no will-select or did-select calls. An empty path clears the selection in single mode and
// changes nothing in multiple mode.
void TableView::selectRowAtIndexPath(std::optional<IndexPath> ip, bool animated, TableViewScrollPosition pos) {
  if (!allowsMultiple_) {
    for (auto& old : std::set(selected_))
      if (auto c = cellForRowAtIndexPath(old)) c->setSelected(false, animated);
    selected_.clear();
  }
  if (!ip) return;
  selected_.insert(*ip);
  if (auto c = cellForRowAtIndexPath(*ip)) c->setSelected(true, animated);
  if (pos != TableViewScrollPosition::None) scrollToRowAtIndexPath(*ip, pos, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
  selected_.erase(ip);
  if (auto c = cellForRowAtIndexPath(ip)) c->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  // With several rows selected this is the first in the set's order, not the one chosen last.
  return *selected_.begin();
}

void TableView::setEditing(bool e, bool animated) {
  // Kept as well as passed on, because layoutContent applies it to cells that are loaded later.
  editing_ = e;
  for (auto& s : sections_)
    for (auto& c : s.cells)
      if (c) c->setEditing(e, animated);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition pos, bool animated) {
  Rect r = rectForRowAtIndexPath(ip);
  double h = bounds().height();
  double y = contentOffset().y;
  switch (pos) {
    case TableViewScrollPosition::Top:
      y = r.y();
      break;
    case TableViewScrollPosition::Middle:
      y = r.midY() - h / 2;
      break;
    case TableViewScrollPosition::Bottom:
      y = r.maxY() - h;
      break;
    // Scrolls no further than needed, and not at all if the row is in view. In a 480 high table at
    // offset 0, a row from 500 to 544 gives 544 - 480 = 64.
    case TableViewScrollPosition::None:
      if (r.y() < y)
        y = r.y();
      else if (r.maxY() > y + h)
        y = r.maxY() - h;
      break;
  }
  // Clamping stops at the ends of the content, so a last row asked to the top may come to rest
  // lower down.
  setContentOffset(clampedOffset({contentOffset().x, y}), animated);
}

// Plays a tap on a row: asks the delegate, updates the selection and reports it. Returns the row
// that was selected, or nothing when the tap was refused or took a selection away.
std::optional<IndexPath> TableView::userSelectRow(const IndexPath& ip) {
  // Cleared first, so a refused tap does not leave the previous choice behind.
  lastUserSelection_.reset();
  if (!allowsSelection_ || (editing_ && !allowsDuringEditing_)) return std::nullopt;
  if (!cellForRowAtIndexPath(ip) && ip.row >= numberOfRowsInSection(ip.section)) return std::nullopt;
  auto keep = shared_from_this();
  auto d = delegate_.lock();
  // In multiple mode a tap on a selected row deselects it. The delegate can refuse or name another
  // row, and nothing is returned since nothing was selected.
  if (allowsMultiple_ && selected_.count(ip)) {
    auto target = d ? d->willDeselectRowAtIndexPath(*this, ip) : std::optional<IndexPath>(ip);
    if (!target) return std::nullopt;
    deselectRowAtIndexPath(*target, false);
    if (d) d->didDeselectRowAtIndexPath(*this, *target);
    return std::nullopt;
  }
  // The delegate may answer with another row, so everything after this uses target and not ip.
  auto target = d ? d->willSelectRowAtIndexPath(*this, ip) : std::optional<IndexPath>(ip);
  // The highlight goes before the answer is looked at, so a refused row does not stay grey.
  if (auto c = cellForRowAtIndexPath(ip)) c->setHighlighted(false, false);
  if (!target) return std::nullopt;
  if (!allowsMultiple_) {
    // Runs over a copy, because deselectRowAtIndexPath erases from selected_ and would invalidate
    // the loop's iterator.
    for (auto& old : std::set(selected_)) {
      // A row that is already selected is not deselected by a second tap, but did-select is still
      // reported for it.
      if (old == *target) continue;
      deselectRowAtIndexPath(old, false);
      if (d) d->didDeselectRowAtIndexPath(*this, old);
    }
  }
  selected_.insert(*target);
  if (auto c = cellForRowAtIndexPath(*target)) c->setSelected(true, false);
  // Stored before did-select, so it is already up to date while the delegate runs.
  lastUserSelection_ = target;
  if (d) d->didSelectRowAtIndexPath(*this, *target);
  return target;
}

bool TableView::userMoveRow(const IndexPath& from, const IndexPath& to) {
  auto ds = dataSource_.lock();
  if (!ds || !editing_ || !ds->canMoveRowAtIndexPath(*this, from)) return false;
  // The data source moves its own data first; the reload after it then reads the new order. That
  // reload also clears the selection.
  ds->moveRowAtIndexPath(*this, from, to);
  reloadData();
  return true;
}

bool TableView::userCommitEditing(const IndexPath& ip) {
  auto ds = dataSource_.lock();
  if (!ds || !ds->canEditRowAtIndexPath(*this, ip)) return false;
  auto d = delegate_.lock();
  // Without a delegate the edit counts as a deletion.
  auto style = d ? d->editingStyleForRowAtIndexPath(*this, ip) : TableViewCellEditingStyle::Delete;
  if (style == TableViewCellEditingStyle::None) return false;
  // The table does not reload here, so its rows stay as they are until something calls reloadData.
  ds->commitEditingStyle(*this, style, ip);
  return true;
}

// A tap selects the row it began on, if it also ends there: a finger that slid to another row (or
// off the table) selects nothing. A drag that scrolls cancels the touch before it ends.
void TableView::touchesBegan(const Touches& t) {
  touchRow_ = t.empty() ? std::nullopt : indexPathForRowAtPoint(t[0].locationInView(this));
  ScrollView::touchesBegan(t);
}

void TableView::touchesMoved(const Touches& t) {
  // Once the finger leaves the row the touch is forgotten, so sliding back does not make it a tap
  // again.
  if (touchRow_ && (t.empty() || indexPathForRowAtPoint(t[0].locationInView(this)) != touchRow_)) {
    if (auto c = cellForRowAtIndexPath(*touchRow_)) c->setHighlighted(false, false);
    touchRow_.reset();
  }
  ScrollView::touchesMoved(t);
}

void TableView::touchesEnded(const Touches& t) {
  // Emptied before the selection runs, so the delegate's callbacks, which may reload the table,
  // find no touch pending.
  const auto began = std::exchange(touchRow_, std::nullopt);
  if (t.empty() || !began) return;
  if (auto ip = indexPathForRowAtPoint(t[0].locationInView(this)); ip && *ip == *began) userSelectRow(*ip);
}

void TableView::touchesCancelled(const Touches& t) {
  // A cancelled touch removes the highlight and selects nothing.
  if (touchRow_)
    if (auto c = cellForRowAtIndexPath(*touchRow_)) c->setHighlighted(false, false);
  touchRow_.reset();
  ScrollView::touchesCancelled(t);
}

std::string TableView::describe() const {
  std::string d = "sections=" + std::to_string(sections_.size());
  if (!selected_.empty())
    d += " selected=" + std::to_string(selected_.begin()->section) + "." + std::to_string(selected_.begin()->row);
  return d + " " + ScrollView::describe();
}

}  // namespace platform::ui
