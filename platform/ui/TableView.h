#pragma once
// Table views: sections of rows made by a data source, cells reused by identifier. Every row the
// data source offers is materialised on reload, so any cell can be reached and rendered.
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace platform::ui {

struct IndexPath {
  int64_t section = 0;
  int64_t row = 0;
  static IndexPath forRow(int64_t row, int64_t section) { return {section, row}; }
  auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessory { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewSeparatorStyle { None, SingleLine };

class TableView;

class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
  std::string className() const override { return "TableViewCell"; }

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseId_; }
  void setReuseIdentifier(std::string id) { reuseId_ = std::move(id); }
  const std::shared_ptr<View>& contentView() const { return content_; }
  const std::shared_ptr<Label>& textLabel();
  // None for the default style.
  std::shared_ptr<Label> detailTextLabel();
  const std::shared_ptr<ImageView>& imageView();

  TableViewCellAccessory accessoryType() const { return accessory_; }
  void setAccessoryType(TableViewCellAccessory a) {
    accessory_ = a;
    setNeedsLayout();
  }
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> v);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  double indentationWidth() const { return indentWidth_; }
  void setIndentationWidth(double w) { indentWidth_ = w; }
  int64_t indentationLevel() const { return indentLevel_; }
  void setIndentationLevel(int64_t l) { indentLevel_ = l; }
  bool showsReorderControl() const { return reorder_; }
  void setShowsReorderControl(bool s) { reorder_ = s; }

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated);
  void setSelected(bool s) { setSelected(s, false); }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h, bool animated);
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool e, bool animated);
  virtual void prepareForReuse() {}
  // The awake-from-layout hook of cells made by a layout builder.
  virtual void awakeFromNib() {}

  void layoutSubviews() override;
  void draw(Canvas& c) override;
  void touchesBegan(const Touches& t) override;
  void touchesMoved(const Touches& t) override;
  void touchesEnded(const Touches& t) override;
  void touchesCancelled(const Touches& t) override;
  std::string describe() const override;

  // Set by the table that shows the cell.
  void setShowsSeparator(bool s) { separator_ = s; }

 private:
  TableViewCellStyle style_;
  std::string reuseId_;
  std::shared_ptr<View> content_;
  std::shared_ptr<Label> text_, detail_;
  std::shared_ptr<ImageView> image_;
  TableViewCellAccessory accessory_ = TableViewCellAccessory::None;
  std::shared_ptr<View> accessoryView_, backgroundView_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
  double indentWidth_ = 10;
  int64_t indentLevel_ = 0;
  bool reorder_ = false, selected_ = false, highlighted_ = false, editing_ = false, separator_ = true;
};

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int64_t numberOfSectionsInTableView(TableView&) { return 1; }
  virtual int64_t numberOfRowsInSection(TableView&, int64_t /*section*/) { return 0; }
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) { return nullptr; }
  virtual std::optional<std::string> titleForHeaderInSection(TableView&, int64_t) { return std::nullopt; }
  virtual std::optional<std::string> titleForFooterInSection(TableView&, int64_t) { return std::nullopt; }
  virtual bool canEditRowAtIndexPath(TableView&, const IndexPath&) { return true; }
  virtual bool canMoveRowAtIndexPath(TableView&, const IndexPath&) { return false; }
  virtual void moveRowAtIndexPath(TableView&, const IndexPath& /*from*/, const IndexPath& /*to*/) {}
  virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  // The defaults answer what the table would use without a delegate.
  virtual double heightForRowAtIndexPath(TableView& tv, const IndexPath&);
  virtual double heightForHeaderInSection(TableView& tv, int64_t section);
  virtual double heightForFooterInSection(TableView& tv, int64_t section);
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int64_t) { return nullptr; }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int64_t) { return nullptr; }
  // Answers the row to select instead, or none to refuse the selection.
  virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& ip) { return ip; }
  virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView&, const IndexPath& ip) { return ip; }
  virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
  virtual void accessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath&) {}
  virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) {
    return TableViewCellEditingStyle::Delete;
  }
};

class TableView : public ScrollView {
 public:
  explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
  std::string className() const override { return "TableView"; }
  TableViewStyle style() const { return style_; }

  std::weak_ptr<TableViewDataSource> dataSource() const { return dataSource_; }
  void setDataSource(std::weak_ptr<TableViewDataSource> d) { dataSource_ = std::move(d); }
  std::weak_ptr<TableViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TableViewDelegate> d);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double h) { rowHeight_ = h; }
  double sectionHeaderHeight() const { return headerHeight_; }
  void setSectionHeaderHeight(double h) { headerHeight_ = h; }
  double sectionFooterHeight() const { return footerHeight_; }
  void setSectionFooterHeight(double h) { footerHeight_ = h; }
  // What a section's header takes without a delegate answer: the header height when the section
  // has a title or view, else nothing on a plain table and a small gap on a grouped one.
  double defaultHeaderHeight(int64_t section);
  double defaultFooterHeight(int64_t section);
  TableViewSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewSeparatorStyle s) { separatorStyle_ = s; }
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(Color c) { separatorColor_ = c; }
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(EdgeInsets e) { separatorInset_ = e; }
  const std::shared_ptr<View>& tableHeaderView() const { return tableHeader_; }
  void setTableHeaderView(std::shared_ptr<View> v);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooter_; }
  void setTableFooterView(std::shared_ptr<View> v);
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v) { backgroundView_ = std::move(v); }

  // Reloading asks the data source again for everything; cells go back to the reuse queue first.
  void reloadData();
  void reloadSections(const std::set<int64_t>&, TableViewRowAnimation) { reloadData(); }
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation) { reloadData(); }
  void insertRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation) { reloadData(); }
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>&, TableViewRowAnimation) { reloadData(); }
  void insertSections(const std::set<int64_t>&, TableViewRowAnimation) { reloadData(); }
  void deleteSections(const std::set<int64_t>&, TableViewRowAnimation) { reloadData(); }
  void beginUpdates() {}
  void endUpdates() { reloadData(); }
  // How many times the data source was asked for a new table (tests of reload behaviour).
  int reloadCount() const { return reloads_; }

  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& id);
  // A factory for an identifier: dequeue makes a cell with it when the queue is empty.
  void registerCell(const std::string& id, std::function<std::shared_ptr<TableViewCell>()> factory);

  int64_t numberOfSections() const { return static_cast<int64_t>(sections_.size()); }
  int64_t numberOfRowsInSection(int64_t s) const;
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip) const;
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  std::optional<IndexPath> indexPathForRowAtPoint(Point p) const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  Rect rectForRowAtIndexPath(const IndexPath& ip) const;
  Rect rectForHeaderInSection(int64_t s) const;
  std::shared_ptr<View> headerViewForSection(int64_t s) const;

  // Selection from code: no delegate calls, as on the platform.
  void selectRowAtIndexPath(std::optional<IndexPath> ip, bool animated, TableViewScrollPosition pos);
  void deselectRowAtIndexPath(const IndexPath& ip, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool a) { allowsSelection_ = a; }
  bool allowsMultipleSelection() const { return allowsMultiple_; }
  void setAllowsMultipleSelection(bool a) { allowsMultiple_ = a; }
  bool allowsSelectionDuringEditing() const { return allowsDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool a) { allowsDuringEditing_ = a; }
  bool isEditing() const { return editing_; }
  void setEditing(bool e, bool animated = false);
  void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition pos, bool animated);

  // What a user's tap on a row does: will-select (which may refuse or redirect), the selection and
  // did-select. Returns the row selected, or none when refused.
  std::optional<IndexPath> userSelectRow(const IndexPath& ip);
  // What the last user's tap on a row selected (none when refused or when no row was tapped yet).
  const std::optional<IndexPath>& lastUserSelection() const { return lastUserSelection_; }
  // A user's move of a row while editing; asks can-move, then tells the data source.
  bool userMoveRow(const IndexPath& from, const IndexPath& to);
  // A user's delete (or insert) of a row while editing.
  bool userCommitEditing(const IndexPath& ip);

  void layoutSubviews() override;
  void touchesBegan(const Touches& t) override;
  void touchesMoved(const Touches& t) override;
  void touchesEnded(const Touches& t) override;
  void touchesCancelled(const Touches& t) override;
  std::string describe() const override;

 private:
  struct Section {
    double headerY = 0, headerH = 0, footerH = 0;
    std::vector<double> rowY, rowH;
    std::vector<std::shared_ptr<TableViewCell>> cells;
    std::shared_ptr<View> header, footer;
  };
  void recycleAll();
  void layoutContent();

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = 44, headerHeight_, footerHeight_;
  TableViewSeparatorStyle separatorStyle_ = TableViewSeparatorStyle::SingleLine;
  Color separatorColor_ = Color::rgba(0.78, 0.78, 0.8, 1);
  EdgeInsets separatorInset_{0, 15, 0, 0};
  std::shared_ptr<View> tableHeader_, tableFooter_, backgroundView_;
  std::vector<Section> sections_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuse_;
  std::map<std::string, std::function<std::shared_ptr<TableViewCell>()>> factories_;
  std::set<IndexPath> selected_;
  std::optional<IndexPath> touchRow_;  // the row a touch began on, while it stays there
  std::optional<IndexPath> lastUserSelection_;
  bool allowsSelection_ = true, allowsMultiple_ = false, allowsDuringEditing_ = false, editing_ = false;
  bool loaded_ = false;
  int reloads_ = 0;
};

}  // namespace platform::ui
