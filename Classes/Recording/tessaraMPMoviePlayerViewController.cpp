/*
 * Plays one streamed clip, either as a presented page on phones or as a bare movie view inside
 * another page on tablets. playForPage picks between the two: the presented page starts and stops
 * its movie in viewDidAppear and viewDidDisappear, while the embedded path starts the movie at
 * once and leaves removeEmbedded to end it. Both listen for the finish notification and compare
 * its sender with their own movie. The observer key is the page concerned, so removal needs that
 * same pointer.
 */
#include "tessaraMPMoviePlayerViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

tessaraMPMoviePlayerViewController::tessaraMPMoviePlayerViewController(std::string contentURL)
    : player_(std::make_shared<MoviePlayerController>(std::move(contentURL))) {
  player_->setMovieSourceType(MovieSourceType::Streaming);
  player_->setControlStyle(MovieControlStyle::Fullscreen);
}

tessaraMPMoviePlayerViewController::~tessaraMPMoviePlayerViewController() {
  // Covers a page destroyed without viewDidDisappear having run.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (player_) player_->stop();
}

unsigned tessaraMPMoviePlayerViewController::supportedInterfaceOrientations() const {
  return MaskPortrait | MaskLandscapeLeft | MaskLandscapeRight;
}

void tessaraMPMoviePlayerViewController::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::black());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto pv = player_->view();
  pv->setFrame(v->bounds());
  pv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  v->addSubview(pv);
  setView(v);
}

void tessaraMPMoviePlayerViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Appearing twice without a disappearance between must not register a second observer;
  // viewDidDisappear clears the flag so the next showing registers again.
  if (!observing_) {
    observing_ = true;
    // Needs the page to be owned by a shared_ptr, as initWithContentURL makes it; the weak copy
    // keeps the observer from extending the page's life.
    std::weak_ptr<ViewController> weak = weak_from_this();
    const void* player = player_.get();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, MoviePlayerController::kPlaybackDidFinish, [weak, player](const platform::Notification& n) {
          const auto* object = std::any_cast<MoviePlayerController*>(&n.object);
          if (!object || *object != player) return;
          auto self = weak.lock();
          // A page shown full screen goes away when its clip is over; an embedded one is its page's.
          if (self && self->presentingViewController()) self->dismissViewControllerAnimated(true);
        });
  }
  player_->play();
}

void tessaraMPMoviePlayerViewController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  observing_ = false;
  player_->stop();
}

// Works byte by byte, so a space (0x20) becomes "%20" and a two-byte UTF-8 letter such as C3 A9
// becomes "%C3%A9". The bytes are read as unsigned char because a signed one above 0x7F would be
// negative and index outside the hex table.
std::string tessaraMPMoviePlayerViewController::urlSafe(const std::string& address) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : address) {
    const bool unsafe = c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
                        c == '`' || c == '{' || c == '|' || c == '}';
    if (unsafe) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void tessaraMPMoviePlayerViewController::removeEmbedded(const void* page,
                                                        const std::shared_ptr<tessaraMPMoviePlayerViewController>& player) {
  if (!player) return;
  // Unregistered before the stop, so a finish report caused by stopping cannot run the page's
  // callback.
  platform::NotificationCenter::defaultCenter().removeObserver(page);
  const auto& movie = player->moviePlayer();
  // The view leaves with its stream: nothing goes on playing under the page.
  movie->stop();
  if (movie->view()->superview()) movie->view()->removeFromSuperview();
}

// On tablets the caller must keep the returned player: nothing here holds it, and its destructor
// stops the movie. On phones frame, gestures and finished go unused.
std::shared_ptr<tessaraMPMoviePlayerViewController> tessaraMPMoviePlayerViewController::playForPage(
    ViewController& page, const std::string& address, Rect frame,
    const std::shared_ptr<tessaraMPMoviePlayerViewController>& previous,
    std::weak_ptr<GestureRecognizerDelegate> gestures, std::function<void()> finished) {
  // The previous player ends before a new one takes its place.
  if (previous && isPad()) removeEmbedded(&page, previous);
  auto player = initWithContentURL(urlSafe(address));
  if (!isPad()) {
    if (auto nav = page.navigationController())
      nav->presentViewController(player, true);
    else
      page.presentViewController(player, true);
    return player;
  }
  const auto& movie = player->moviePlayer();
  movie->setMovieSourceType(MovieSourceType::Streaming);
  movie->setScalingMode(MovieScalingMode::None);
  movie->setControlStyle(MovieControlStyle::Embedded);
  movie->setRepeatMode(MovieRepeatMode::None);
  auto pv = movie->view();
  pv->setFrame(frame);
  auto single = std::make_shared<TapGestureRecognizer>();
  single->setNumberOfTouchesRequired(1);
  auto twice = std::make_shared<TapGestureRecognizer>();
  twice->setNumberOfTapsRequired(2);
  twice->setNumberOfTouchesRequired(1);
  // Without this the first tap of a double tap would already count as a single one.
  single->requireGestureRecognizerToFail(twice);
  single->setDelegate(gestures);
  twice->setDelegate(gestures);
  // A strong pointer would let a recognizer on the movie's own view keep the movie alive.
  std::weak_ptr<MoviePlayerController> weakMovie = movie;
  twice->addTarget(&page, [weakMovie](GestureRecognizer&) {
    if (auto m = weakMovie.lock()) {
      m->setFullscreen(true, true);
      m->setControlStyle(MovieControlStyle::Embedded);
    }
  });
  pv->addGestureRecognizer(single);
  pv->addGestureRecognizer(twice);
  // Only compared, never dereferenced, so the observer does not need the movie to be alive.
  const void* object = movie.get();
  platform::NotificationCenter::defaultCenter().addObserver(
      &page, MoviePlayerController::kPlaybackDidFinish, [finished, object](const platform::Notification& n) {
        const auto* o = std::any_cast<MoviePlayerController*>(&n.object);
        if (!o || *o != object) return;
        if (finished) finished();
      });
  page.view()->addSubview(pv);
  movie->play();
  return player;
}
