#pragma once
// The overlay in which the user picks one of the music files on the camera's SD card. It shows the
// names without the listing's "|f" marker, highlights the chosen song and tells the page the
// tapped entry exactly as listed; it sends nothing to the camera.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class SDCardMusicList;

class SDCardMusicListDelegate {
 public:
  virtual ~SDCardMusicListDelegate() = default;
  virtual void closeSDcardMusicList(SDCardMusicList&) {}
  // The entry as listed, "|f" included.
  virtual void didSelectSDMusic(const std::string&) {}
};

class SDCardMusicList : public platform::ui::View,
                        public platform::ui::TableViewDataSource,
                        public platform::ui::TableViewDelegate {
 public:
  static constexpr double kHeaderHeight = 44;
  static std::shared_ptr<SDCardMusicList> initWithSuperView(const std::shared_ptr<platform::ui::View>& superView,
                                                            const std::vector<std::string>& songList,
                                                            std::weak_ptr<SDCardMusicListDelegate> delegate,
                                                            const std::string& defaultSelect);
  explicit SDCardMusicList(platform::ui::Rect frame) : View(frame) {}
  std::string className() const override { return "SDCardMusicList"; }

  void updateSongList(const std::vector<std::string>& list);
  void setArySongList(const std::vector<std::string>& list) { updateSongList(list); }
  void closeSongList();
  // The overlay's rectangle for a superview, and the song area (header included) within it.
  static platform::ui::Rect initViewSize(const platform::ui::View& superView);
  platform::ui::Rect adjustTableSize() const;
  // A name as shown: without the listing's "|f" marker.
  static std::string shownName(const std::string& entry);

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void willDisplayCell(platform::ui::TableView&, platform::ui::TableViewCell&, const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  std::shared_ptr<platform::ui::TableView> tableView;
  std::weak_ptr<platform::ui::View> theSuperView;
  std::vector<std::string> arySongList;
  std::weak_ptr<SDCardMusicListDelegate> theDelegate;
  std::string defaultSong;
  std::shared_ptr<platform::ui::View> header;
};
