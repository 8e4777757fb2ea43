#!/usr/bin/env bash
# The one-command run as a new user meets it: scripts/run.sh against the simulated home network
# leaves one PNG with real content per step, each line names what its screen shows, nothing it
# started survives, only loopback is used; with the cloud stopped it ends on the sign-in (its button) line with a
# non-zero status.
#   tests/app/run_check.sh <build dir>
set -uo pipefail
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "$1" && pwd)"
ROOT="$(mktemp -d)"
trap 'rm -rf "$ROOT"' EXIT
failures=0
# A check's pipelines are judged by their last command: with pipefail, a `grep -q` that stops at its
# first match could fail the check through the writer it left (SIGPIPE on a long output).
check() {
  local rc
  set +o pipefail; eval "$2"; rc=$?; set -o pipefail
  if [ "$rc" -ne 0 ]; then echo "FAIL: $1"; failures=$((failures + 1)); fi
}

run() { TESSARA_BUILD_DIR="$BUILD" TESSARA_NO_BUILD=1 TESSARA_RUN_ROOT="$ROOT/$1" timeout 480 "$SRC/scripts/run.sh" "${@:2}"; }
# The runs share nothing (each its own folder, home network and ports) and mostly wait on their
# peers, so they go side by side; each is checked in turn once it ended.
declare -A runner_of
start() { ( run "$@" >"$ROOT/$1.out"; echo $? >"$ROOT/$1.status" ) & runner_of[$1]=$!; }
collect() { wait "${runner_of[$1]}"; out=$(cat "$ROOT/$1.out"); status=$(cat "$ROOT/$1.status"); }
start ok
start tablet --tablet
# The entry points are handed over after the list, the clip and the tablet's settings: the run
# ends once the push has been shown (the steps after it are the "ok" run's).
TESSARA_RUN_UNTIL=push start entry --open-url 'tessaralite://?arg=abc&arg2=QUJDRA==' --push '{"aps": {"alert": "Motion"}, "num": "12345678"}'
start down --stop-cloud

# A process id alone is no proof: with the suite starting threads and programs beside this check,
# the ids wrap (32768 of them on many machines) within the minutes a run's check waits for the runs
# before it, and an id that answers may be somebody else's. A survivor is a process of this run: its
# folder is on its command line (the home network) or in its environment (the application).
survivors() {
  local pid n=0
  for pid in $(cat "$1/pids" 2>/dev/null); do
    kill -0 "$pid" 2>/dev/null || continue
    tr '\0' '\n' < "/proc/$pid/cmdline" 2>/dev/null | grep -qxF "$1" && { n=$((n + 1)); continue; }
    tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qxF "TESSARA_HOME=$1" && n=$((n + 1))
  done
  echo "$n"
}

# Two PNGs in a row that are the same picture fail unless the later one's line says the screen is
# unchanged; every screen passes the layout check (layout.txt lists what the allow list does not hold).
same_in_a_row() {
  local folder="$1" out="$2" previous="" png name
  for png in $(ls "$folder"/[0-9][0-9]-*.png 2>/dev/null | sort); do
    name=$(basename "$png")
    if [ -n "$previous" ] && cmp -s "$previous" "$png" &&
      ! echo "$out" | grep "^$name " | grep -q "the screen unchanged"; then
      echo "$name repeats $(basename "$previous")"
    fi
    previous="$png"
  done
}
screens_checked() {
  local folder="$1" out="$2"
  check "no two PNGs in a row are the same picture ($(same_in_a_row "$folder" "$out" | tr '\n' ' '))" '[ -z "$(same_in_a_row "$folder" "$out")" ]'
  check "every screen passes the layout check ($(cat "$folder/layout.txt" 2>/dev/null | head -20))" '[ -f "$folder/layout.txt" ] && [ ! -s "$folder/layout.txt" ]'
}

# A PNG: the signature, and more than a flat page compresses to.
is_png() { [ -f "$1" ] && [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] && [ "$(stat -c %s "$1")" -gt 4000 ]; }

collect ok
echo "$out" >>"$ROOT/outputs"
folder=$(ls -d "$ROOT"/ok/run-* 2>/dev/null | head -1)
check "the run ends with status 0" '[ "$status" -eq 0 ]'
check "the run folder is printed" 'echo "$out" | grep -q "^run folder: $folder$"'
# A step's PNG and line by its name (the numbers follow the steps before it).
png_of() { ls "$folder"/[0-9][0-9]-"$1".png 2>/dev/null | head -1; }
line_of() { echo "$out" | grep -- "^[0-9][0-9]-$1.png "; }
for step in start whatsnew signin terms list live menu playback playback-hours playback-clips playback-clip \
  playback-settings firmware removal recorder-signin recorder-channels recorder-live back clip tablet; do
  check "$step.png has real content" 'is_png "$(png_of "$step")"'
  check "$step has its line" 'line_of "$step" | grep -q "^[0-9][0-9]-$step.png [0-9]*x[0-9]*: "'
done
check "the run starts through the application delegate, its launch alert answered" 'echo "$out" | grep "^01-start" | grep -Eq "launched through the application delegate, the (cost reminder answered|network-not-ready notice closed)"'
check "the first start shows the what-is-new pages from the content server" 'echo "$out" | grep "^01-start" | grep -q "shows the what-is-new page over the phone.s tabs, its first page \"What is new\""'
check "the what-is-new pages are followed to the last and the version is recorded" 'echo "$out" | grep "^02-whatsnew" | grep -q "2 pages followed to the last page.s link, version .* recorded as seen; the phone.s tabs under them"'
check "the local list screen has real content" 'is_png "$(ls "$folder"/*-local.png 2>/dev/null | head -1)"'
check "the local list shows the network's cameras without an account" 'echo "$out" | grep -- "-local.png" | grep -q "cameras on this network without an account: .*(registered).*(can be joined)\|cameras on this network without an account: .*(can be joined).*(registered)"'
check "a local camera streams straight from this network after its password" 'echo "$out" | grep -- "-locallive.png" | grep -q "frame straight from the camera on this network"'
check "the local camera's Wi-Fi page lists its survey without the joined network" 'echo "$out" | grep -- "-locallive-wifi.png" | grep -q "Wi-Fi page from its settings. Wi-Fi row, on this network, joined to \"home\", its survey of 2 other networks: guest net, Office"'
check "the local Wi-Fi screen has real content" 'is_png "$(ls "$folder"/*-locallive-wifi.png 2>/dev/null | head -1)"'
check "the setup from the add-camera row reads the sticker and reaches the model's guide" 'echo "$out" | grep -- "-qrsetup.png" | grep -q "sticker.s code read by the phone.s camera (model TC-D100, MAC B0C5540DE005).*guide.s last step"'
check "ready finds the camera the sticker names and opens its password page" 'echo "$out" | grep -- "-qrsetup-password.png" | grep -q "for the sticker.s MAC B0C5540DE005 and found Backyard (B0:C5:54:0D:E0:05) out of its box"'
check "signed in inside the wizard, the account binds the sticker's camera" 'echo "$out" | grep -- "-qrsetup-finish.png" | grep -q "signed in inside the wizard as .*the account bound the camera: the finish page"'
check "the cloud list shows the camera set up from its sticker" 'echo "$out" | grep -- "-qrsetup-done.png" | grep -q "the cloud list shows Backyard"'
check "the Bluetooth LE camera is found by its QR setup name, unlocked and lists the home Wi-Fi twice" 'echo "$out" | grep -- "-setup-ble.png" | grep -q "the phone on \"Tessara Home\"; the camera found by its setup name TC-B200-E006, unlocked by its PIN, lists 3 Wi-Fi networks it sees: .*Tessara Home.*Tessara Home"'
check "the Bluetooth LE camera joins the home Wi-Fi and its password page opens" 'echo "$out" | grep -- "-setup-ble-password.png" | grep -q "joined it and was found on the home network (B0:C5:54:0D:E0:06): its password page"'
check "the camera out of its box takes the home Wi-Fi over its own network and the rejoin page asks" 'echo "$out" | grep -- "-setup-ap-rejoin.png" | grep -q "the camera took the home.s Wi-Fi \"Tessara Home\" and left its own; the phone, still on \"Backyard-Setup\", is asked to rejoin"'
check "the setup starts at the out-of-box camera's power-on page" 'is_png "$(png_of setup)" && line_of setup | grep -q "setup: the power-on page of a TC-D100 out of its box (B0:C5:54:0D:E0:05), as its QR code opens the wizard: power the camera on"'
check "the power-on page's next walks the install guide to ready" 'is_png "$(png_of setup-guide)" && line_of setup-guide | grep -q "the Ethernet install guide walked to its last step (3 steps, the last \"unplug_ethernet_outdoor\", its picture alone), its ready button"'
check "the phone joins the camera's own Wi-Fi and the access-point page opens" 'is_png "$(png_of setup-ap)" && line_of setup-ap | grep -q "the phone joined the camera.s own Wi-Fi \"Backyard-Setup\"; the access-point page of the TC-D100"'
check "the camera found on its own Wi-Fi lists the home Wi-Fi" 'is_png "$(png_of setup-ap-survey)" && line_of setup-ap-survey | grep -q "the camera found on its own network lists 3 Wi-Fi networks it sees: .*Tessara Home"'
check "back on the home Wi-Fi the rejoin page finds the camera and its password page opens" 'is_png "$(png_of setup-ap-password)" && echo "$out" | grep -- "-setup-ap-password.png" | grep -q "left \"Backyard-Setup\" for the home Wi-Fi \"Tessara Home\" as the page asked; its next found Backyard (B0:C5:54:0D:E0:05) on the home network and its cloud information opened the password page"'
check "a join reaches the sign-in flow" 'echo "$out" | grep -- "-join.png" | grep -q "sign-in flow"'
# The application menu from the cloud list and its settings page (numbers follow the steps before).
for step in appmenu settings; do
  check "the $step screen has real content" 'is_png "$(ls "$folder"/*-$step.png 2>/dev/null | head -1)"'
done
check "the application menu names its rows" 'echo "$out" | grep -- "-appmenu.png" | grep -q "9 rows: .*Push Notifications, Settings"'
# The profile page.
check "the profile screen has real content" 'is_png "$(ls "$folder"/*-profile.png 2>/dev/null | head -1)"'
# The menu's push, about and sign-out pages, a camera's settings and time zone pages, the router's
# pages (numbers follow the steps before).
for step in pushswitches about camsettings camsettings-timezone camsettings-activearea camsettings-soundlevel camsettings-temperature camsettings-temperaturerange router router-wifi router-notify router-email router-apply signout; do
  check "the $step screen has real content" 'is_png "$(ls "$folder"/*-$step.png 2>/dev/null | head -1)"'
done
check "the push page names the cloud camera" 'echo "$out" | grep -- "-pushswitches.png" | grep -q "one switch per cloud camera, [0-9]* in all; on screen: Front-door"'
check "the about page names the version" 'echo "$out" | grep -- "-about.png" | grep -Eq "about: .* v[0-9]"'
# The menu's news, one news item and the other applications (phone).
for step in news newsitem otherapps; do
  check "the $step screen has real content" 'is_png "$(ls "$folder"/*-$step.png 2>/dev/null | head -1)"'
done
check "the news lists the site's items" 'echo "$out" | grep -- "-news.png" | grep -q "the site.s news, 3 items: Night view gets sharper"'
check "a news item opens its page from the user's site" 'echo "$out" | grep -- "-newsitem.png" | grep -q "from the user.s site"'
check "the news went to the user's site over TLS" 'grep -q "/_news/fp_news_US.xml" "$folder/home.log"'
check "the camera settings show their sections" 'echo "$out" | grep -- "-camsettings.png" | grep -q "settings page from its device menu, sections .*More Settings"'
check "the time zone page checks the camera's zone" 'echo "$out" | grep -- "-camsettings-timezone.png" | grep -q "the camera on Berlin.* checked"'
check "the active area lies over the camera's live snapshot" 'echo "$out" | grep -- "-camsettings-activearea.png" | grep -q "motion area over its live snapshot (320x240), a 5x5 grid with 3 cells on"'
check "the level chart shows the camera's live levels on both sides of the level" 'echo "$out" | grep -- "-camsettings-soundlevel.png" | grep -Eq "live sound level, [0-9]+ reports, [1-9][0-9]* above the level"'
check "the temperature page shows its range row once on" 'echo "$out" | grep -- "-camsettings-temperature.png" | grep -q "switched on: the range row"'
check "the range page shows the limits in Fahrenheit" 'echo "$out" | grep -- "-camsettings-temperaturerange.png" | grep -q "shown in Fahrenheit as 50°F-86°F"'
check "the cloud camera's Wi-Fi row shows the reminder" 'echo "$out" | grep -- "-camsettings-wifiremind.png" | grep -q "Wi-Fi row, grey over the tunnel, opens the reminder"'
check "the Wi-Fi reminder screen has real content" 'is_png "$(ls "$folder"/*-camsettings-wifiremind.png 2>/dev/null | head -1)"'
check "the repeating camera's repeater page opens from its settings and switches on" 'echo "$out" | grep -- "-camsettings-repeater.png" | grep -q "the Wi-Fi Repeater page from a camera.s settings (its extender row), the Repeater switch switched on (not applied); Cancel and Apply offered"'
check "the repeater screen has real content" 'is_png "$(ls "$folder"/*-camsettings-repeater.png 2>/dev/null | head -1)"'
check "the router page shows rates, clients and live Wi-Fi" 'echo "$out" | grep -- "-router.png" | grep -Eq "up [0-9.]+ [kmg]?bps, down .*devices connected, Wi-Fi alive"'
check "the router page opens by a tap on the router's row of the cloud list" 'echo "$out" | grep -- "-router.png" | grep -q "opened by a tap on its row"'
check "over the relay the Wi-Fi names are grey" 'echo "$out" | grep -- "-router-wifi.png" | grep -q "over the relay: .*(name grey)"'
check "the router's notification page names its sender" 'echo "$out" | grep -- "-router-notify.png" | grep -q "[0-3] of 3 events mailed from "'
check "the router's e-mail page shows its account" 'echo "$out" | grep -- "-router-email.png" | grep -q "the e-mail account page, provider "'
check "the apply restarts the router under a count-down" 'echo "$out" | grep -- "-router-apply.png" | grep -q "restarts under a count-down"'
check "the router got the 5 GHz form and the apply" 'grep -q "^router: /goform/form_wireless_5g " "$folder/home.log" && grep -q "^router: /goform/form_apply " "$folder/home.log"'
check "no Wi-Fi key is in any file of the run folder" '[ -z "$(grep -rl "key-2g-secret\|key-5g-secret" "$folder")" ]'
# The demo camera's cloud recording from the home network's cloud (phone).
for step in recording-tabs recording-timeline recording-clip recording-events recording-event recording-deactivate \
  recording-introduction recording-terms recording-plan recording-available recording-back; do
  check "$step.png has real content" 'is_png "$(png_of "$step")"'
  check "$step has its line" 'line_of "$step" | grep -q "^[0-9][0-9]-$step.png [0-9]*x[0-9]*: $step: "'
done
check "the recording tab bar names the demo camera" 'line_of recording-tabs | grep -q "camera list dropped under the bar naming Front-door"'
check "the cloud timeline shows bars and marks" 'line_of recording-timeline | grep -Eq "cloud timeline \([0-9]+ rows, [1-9][0-9]* recording bars, [0-9]+ event marks\)"'
check "a cloud clip plays full screen to a decoded picture" 'line_of recording-clip | grep -Eq "plays full screen: a decoded [0-9]+x[0-9]+ picture"'
check "the event log lists the day's events newest first" 'line_of recording-events | grep -Eq "newest first with [1-9][0-9]* events"'
check "an event opens on the timeline at its second" 'line_of recording-event | grep -q "opened on the timeline at its second"'
check "the deactivation list is read again from the cloud" 'line_of recording-deactivate | grep -q "deactivated from the settings tab.s list"'
check "the introduction comes from the content server" 'line_of recording-introduction | grep -q "introduction (\"Cloud NVR\") from the content server"'
check "the subscription asks for the terms first" 'line_of recording-terms | grep -q "terms (\"Terms of Use\") with Decline and Agree"'
check "the check-out ends on the availability page" 'line_of recording-available | grep -q "checked out with the chosen plan, the availability page"'
check "OK on the availability page opens the tab bar again" 'line_of recording-back | grep -q "opens the recording tab bar again"'
check "the recording service's requests went to the home cloud" 'grep -q "^cloud: POST /me/nvr/info/timeline" "$folder/home.log" && grep -q "^cloud: GET /me/nvr/list/segment-" "$folder/home.log"'
check "the cloud saw the deactivation and the new subscription" '[ "$(grep -c "^cloud: POST /me/user/services" "$folder/home.log")" -ge 2 ]'
# The same camera's local recording on the router's volume (phone).
for step in local-recording local-recording-picker local-recording-policy; do
  check "$step.png has real content" 'is_png "$(png_of "$step")"'
  check "$step has its line" 'line_of "$step" | grep -q "^[0-9][0-9]-$step.png [0-9]*x[0-9]*: $step: "'
done
check "the local timeline comes from the router" 'line_of local-recording | grep -Eq "timeline from Living room router \([0-9]+ rows, [1-9][0-9]* recording bars, [0-9]+ event marks\)"'
check "the local tab bar lists the paired camera" 'line_of local-recording-picker | grep -q "volume (Front-door)"'
check "the camera's storage settings come from the camera" 'line_of local-recording-policy | grep -q "Front-door.s storage settings read from the camera"'
check "the camera answered its pairing through its relay" 'grep -q "^camera: GET /localrecording/queryconf.cgi" "$folder/home.log"'
check "the router answered the local recording road" 'grep -q "^router: POST /localrecording/form_login" "$folder/home.log" && grep -q "^router: [A-Z]* /localrecording/querytimerange" "$folder/home.log"'
# Then the storage policy applied at the camera, the camera unpaired and the pairing road again (phone).
for step in local-recording-full local-recording-apply local-recording-unpair local-recording-unpaired \
  local-recording-intro local-recording-pair local-recording-volume local-recording-type \
  local-recording-triggers local-recording-done local-recording-success; do
  check "$step.png has real content" 'is_png "$(png_of "$step")"'
  check "$step has its line" 'line_of "$step" | grep -q "^[0-9][0-9]-$step.png [0-9]*x[0-9]*: $step: "'
done
check "the when-full page offers the other choice with the apply panel" 'line_of local-recording-full | grep -q "picked instead of .*, the Cancel and Apply panel"'
check "the applied when-full policy reached the camera and is shown" 'line_of local-recording-apply | grep -q "as the camera confirmed it" && grep -q "^camera: POST /localrecording/setconf.cgi" "$folder/home.log"'
check "the unpair list warns before unpairing the camera" 'line_of local-recording-unpair | grep -q "warning before Front-door"'
check "the camera was unbound and the list read again has no paired camera" 'line_of local-recording-unpaired | grep -q "the unpair list empty" && grep -q "^camera: POST /localrecording/unbindsetting.cgi" "$folder/home.log"'
check "the introduction leads to the pairing list with the camera" 'line_of local-recording-intro | grep -q "introduction" && line_of local-recording-pair | grep -q "can be paired: Front-door"'
check "the volume page lists the router's volume" 'line_of local-recording-volume | grep -q "(TSDEMO02) with vol-1 picked"'
check "the trigger page lists the detections read from the camera" 'line_of local-recording-triggers | grep -q "read from the camera: [^,]"'
check "done paired the camera again and showed the success page" 'line_of local-recording-done | grep -q "success page" && [ "$(grep -c "^camera: POST /localrecording/setconf.cgi" "$folder/home.log")" -ge 2 ]'
check "the success page leads to the local tab bar with the router's recordings" 'line_of local-recording-success | grep -Eq "local tab bar again, on the paired .*timeline from the router \([0-9]+ rows, [1-9][0-9]* recording bars"'
check "the sign-out shows the sign-in page in the cloud tab" 'echo "$out" | grep -- "-signout.png" | grep -q "the cloud tab shows the sign-in page"'
check "the list line names the three devices" 'line_of list | grep -q "(camera).*(router).*(recorder)"'
# The device lists' cell and empty-list panel, after the other steps (their numbers follow them).
for step in devices emptylist; do
  check "the $step screen has real content" 'is_png "$(ls "$folder"/*-$step.png 2>/dev/null | head -1)"'
done
check "the device cells show the other applications with their icons" 'echo "$out" | grep -- "-devices.png" | grep -Eq "other applications \([1-9][0-9]* icons"'
check "the router's client list names its counts" 'echo "$out" | grep -- "-router-clients.png" | grep -q "client list, [0-9]* connected, [0-9]* suspect, [0-9]* blocked"'
check "a router client's page shows its visit history" 'echo "$out" | grep -- "-router-client.png" | grep -q "[1-9][0-9]* visited names"'
check "the live line names the frame size" 'line_of live | grep -Eq "decoded [0-9]+x[0-9]+ frame"'
check "the demo camera's newest clip plays through the relay tunnel" 'line_of clip | grep -q "newest SD-card clip .* fetched through the relay tunnel: a decoded [0-9]*x[0-9]* picture [0-9.]* s into it"'
check "the device menu opens the phone's recording list of the demo card" 'line_of playback | grep -q "opened PlayBackTableViewController with the 2 days recorded on .*: 2026 December 12, 2026 December 13"'
check "the recording list's newest day lists its hours" 'line_of playback-hours | grep -Eq "a tap on 2026 December 13 lists its [1-9][0-9]* recorded hours: ([0-9]+:00[AP]M - [0-9]+:00[AP]M(, )?)+$"'
check "the recording list's newest hour lists its clips, newest first" 'line_of playback-clips | grep -Eq "lists its [1-9][0-9]* clips, newest first, .*: 20261213_[0-9_]+\.mp4"'
check "the recording list's clip plays from the card" 'line_of playback-clip | grep -q "presented tessaraAVPlayerViewController, playing the clip from the .* SD card: a decoded [0-9]*x[0-9]* picture"'
check "the recorder's channels are listed through the tunnel" 'line_of recorder-channels | grep -q "signed in through the relay tunnel, 3 channels"'
check "a recorder channel plays live through the recorder's tunnel" 'line_of recorder-live | grep -q "opened StandardLiveViewController, a decoded [0-9]*x[0-9]* H.264 frame from the recorder"'
check "the recorder password is in no file but the keychain" '[ -z "$(grep -rl --exclude-dir=Keychain nvr-demo-2026 "$folder")" ]'
check "no started process survives" '[ "$(survivors "$folder")" -eq 0 ]'
check "the home network listens on loopback only" '[ "$(jq -r .address "$folder/home.json")" = 127.0.0.1 ] && jq -r .signalling "$folder/home.json" | grep -q "^127\."'
check "no password or token is printed" '! echo "$out" | grep -Eiq "demo-home-2026|cam-demo-2026|router-demo-2026|nvr-demo-2026|access_token"'
screens_checked "$folder" "$out"
check "the run says once where the keychain items are" '[ "$(grep -c "^keychain: items kept in " "$folder/tessara.log")" -eq 1 ]'
check "the run's log holds no terminal colour codes" '! grep -qP "\\x1b\\[" "$folder/tessara.log"'
check "a step's screen is not the one before it unless its line says so" 'line_of list | grep -q "the screen unchanged" || ! cmp -s "$(png_of terms)" "$(png_of list)"'

collect tablet
echo "$out" >>"$ROOT/outputs"
folder=$(ls -d "$ROOT"/tablet/run-* 2>/dev/null | head -1)
check "the tablet run ends with status 0" '[ "$status" -eq 0 ]'
check "the tablet run starts with the what-is-new page over the split view" 'echo "$out" | grep -q "^01-start.png 1024x768: start: the first start after an update shows the what-is-new page over the tablet.s split view"'
check "the tablet run reaches the live frame" 'is_png "$(png_of live)"'
check "the tablet run signs in to the recorder" 'is_png "$(ls "$folder"/*-recorder-channels.png 2>/dev/null | head -1)"'
check "the tablet run plays a recorder channel on the tablet live page" 'echo "$out" | grep -- "-recorder-live.png" | grep -Eq "in the tablet channel list opened IPCamLiveVC in mode 4 \(recorder channel\), a decoded [0-9]+x[0-9]+ frame"'
check "the tablet run lists the demo camera's recorded days" 'echo "$out" | grep -- "-sddays.png" | grep -q "SDPlayback_FirstLevelVC lists the 2 days recorded on .* Dec 12 2026, Dec 13 2026"'
check "the tablet run opens the newest day's hours" 'echo "$out" | grep -- "-sdhours.png" | grep -q "a tap on Dec 13 2026 opened SDPlayback_SecondLevelVC with its 2 recorded hours: 07:00 AM - 08:00 AM, 09:00 AM - 10:00 AM"'
check "the tablet run lists the newest hour's clips with their thumbnails" 'echo "$out" | grep -- "-sdclips.png" | grep -q "opened SDPlayback_ThirdLevelVC with its 2 clips, newest first, each with the snapshot fetched"'
check "the tablet run plays a clip tapped in the clip list" 'echo "$out" | grep -- "-clip.png" | grep -q "in the clip list opened SDPlayback_PlaybackVC, playing .* a decoded [0-9]*x[0-9]* picture"'
for step in sdclips camsettings camsettings-timezone camsettings-activearea camsettings-soundlevel camsettings-temperature camsettings-temperaturerange; do
  check "the tablet's $step screen has real content" 'is_png "$(ls "$folder"/*-$step.png 2>/dev/null | head -1)"'
done
check "the tablet's full screen streams and saves a snapshot into the album" 'echo "$out" | grep -- "-fullscreen.png" | grep -Eq "a decoded [0-9]+x[0-9]+ frame under its toolbar; its snapshot was saved to the album as [^ ]+\.png"'
check "the full screen's snapshot is a picture in the run's album folder" 'snap=$(echo "$out" | grep -- "-fullscreen.png" | grep -o "saved to the album as [^ ]*\.png" | sed "s/.* as //"); [ -n "$snap" ] && is_png "$folder/PhotoAlbum/$snap"'
check "back from full screen the page beside the list streams again" 'echo "$out" | grep -- "-fullscreen-back.png" | grep -q "took the stream back"'
check "the tablet opens the camera settings from the page bar" 'echo "$out" | grep -- "-camsettings.png" | grep -q "from the live page.s page bar, sections .*More Settings"'
check "the tablet's active area lies over the camera's live snapshot" 'echo "$out" | grep -- "-camsettings-activearea.png" | grep -q "motion area over its live snapshot (320x240), a 5x5 grid with 3 cells on"'
check "the tablet's level chart shows live levels on both sides of the level" 'echo "$out" | grep -- "-camsettings-soundlevel.png" | grep -Eq "live sound level, [0-9]+ reports, [1-9][0-9]* above the level"'
check "the tablet's temperature page shows its range row once on" 'echo "$out" | grep -- "-camsettings-temperature.png" | grep -q "switched on: the range row"'
check "the tablet's range page shows the limits in Fahrenheit" 'echo "$out" | grep -- "-camsettings-temperaturerange.png" | grep -q "shown in Fahrenheit as 50°F-86°F"'
check "after the tablet run no started process survives" '[ "$(survivors "$folder")" -eq 0 ]'
check "the tablet's router status page names its client counts" 'echo "$out" | grep -- "-router-status.png" | grep -q "[0-9]* connected, [0-9]* suspect, [0-9]* blocked"'
check "the tablet's router status page opens by a tap on its row, with the router's page bar" 'echo "$out" | grep -- "-router-status.png" | grep -q "opened by a tap on its row with the router.s page bar"'
check "the tablet's router client page shows its visit history" 'echo "$out" | grep -- "-router-device.png" | grep -q "[1-9][0-9]* visited names"'
check "the tablet's router settings show both bands" 'echo "$out" | grep -- "-router-settings.png" | grep -q "over the status page, 2.4 GHz .*5 GHz "'
check "the tablet's router settings come from the page bar's settings button" 'echo "$out" | grep -- "-router-settings.png" | grep -q "from the page bar over the status page"'
check "the tablet's apply restarts the router under a count-down" 'echo "$out" | grep -- "-router-apply.png" | grep -q "restarts under a count-down over the page"'
check "the tablet's router got the 5 GHz form and the apply" 'grep -q "^router: /goform/form_wireless_5g " "$folder/home.log" && grep -q "^router: /goform/form_apply " "$folder/home.log"'
check "the tablet's local tab bar shows the camera's timeline from the router" 'line_of local-recording | grep -Eq "timeline from Living room router \([0-9]+ rows, [1-9][0-9]* recording bars, [0-9]+ event marks\)"'
check "the tablet's local tab bar lists the paired camera" 'line_of local-recording-picker | grep -q "volume (Front-door)"'
check "the tablet's what-is-new pages end on the sign-in flow" 'line_of whatsnew | grep -q "recorded as seen; the sign-in flow (TessaraAccountNavigationController) presented"'
check "the tablet menu shows the other applications with their icons" 'line_of otherapps | grep -Eq "the tablet menu.s applications row: a grid of [1-9][0-9]* buttons .*, [1-9][0-9]* icons from the content server"'
check "an uninstalled application opens its introduction page from the content server" 'line_of otherapps-intro | grep -q "not installed, opened its introduction page .* from the content server"'
check "the tablet's add-camera reads the sticker in a wizard over the split view" 'line_of tablet-qrsetup | grep -q "over the split view; the sticker.s code read by the tablet.s camera (model TC-D100, MAC B0C5540DE005).*guide.s last step"'
check "the tablet's ready finds the camera the sticker names" 'line_of tablet-qrsetup-password | grep -q "for the sticker.s MAC B0C5540DE005 and found Backyard (B0:C5:54:0D:E0:05) out of its box"'
check "the tablet signs in inside the wizard and the account binds the camera" 'line_of tablet-qrsetup-finish | grep -q "signed in inside the wizard as .*the account bound the camera: the finish page (the wizard.s flag off)"'
check "the tablet's wizard leaves and its cloud list shows the camera" 'line_of tablet-qrsetup-done | grep -q "the wizard left the split view (its flag off); the master column.s cloud list shows Backyard"'
check "the tablet's wizard finds the Bluetooth LE camera by its QR setup name, unlocked, listing the home Wi-Fi twice" 'is_png "$(png_of tablet-setup-ble)" && line_of tablet-setup-ble | grep -q "in the wizard over the split view, the tablet on \"Tessara Home\"; the camera found by its setup name TC-B200-E006, unlocked by its PIN, lists 3 Wi-Fi networks it sees: Tessara Home, Tessara Home, "'
check "the tablet's Bluetooth LE camera joins the home Wi-Fi and its password page opens" 'is_png "$(png_of tablet-setup-ble-password)" && line_of tablet-setup-ble-password | grep -q "joined it and was found on the home network (B0:C5:54:0D:E0:06): its password page"'
screens_checked "$folder" "$out"

# A URL from another application and a push payload go to the application's entry points once the
# list is on screen: an unreadable launch is taken and changes nothing, the push names its device.
collect entry
echo "$out" >>"$ROOT/outputs"
folder=$(ls -d "$ROOT"/entry/run-* 2>/dev/null | head -1)
check "the entry-point run ends with status 0" '[ "$status" -eq 0 ]'
check "the unreadable launch is taken and changes nothing" 'echo "$out" | grep -q "^[0-9][0-9]-openurl.png [0-9]*x[0-9]*: open-url: taken, no launch running, 0 answers to the caller"'
check "the push leaves its device pending" 'echo "$out" | grep -q "^[0-9][0-9]-push.png [0-9]*x[0-9]*: push: delivered, .*device 12345678 pending"'
check "the push alert quotes the message alone" 'echo "$out" | grep -q "^[0-9][0-9]-push.png .*the alert \"Motion\""'
check "the unchanged screen after the launch is said to be unchanged" 'echo "$out" | grep "^[0-9][0-9]-openurl" | grep -q "the screen unchanged"'
screens_checked "$folder" "$out"
check "after the entry-point run no started process survives" '[ "$(survivors "$folder")" -eq 0 ]'

collect down
echo "$out" >>"$ROOT/outputs"
folder=$(ls -d "$ROOT"/down/run-* 2>/dev/null | head -1)
check "with the cloud stopped the status is not 0" '[ "$status" -ne 0 ]'
check "with the cloud stopped the run ends on the sign-in line" 'echo "$out" | grep -v "^run folder" | tail -1 | grep -Eq "^tessara: (sign-in|terms): "'
check "with the cloud stopped no started process survives" '[ "$(survivors "$folder")" -eq 0 ]'

# Stopped from outside while the network is up: both programs go with it. (A background job of a
# script ignores SIGINT, so the test sends SIGTERM; a terminal's Ctrl-C takes the same trap.)
TESSARA_BUILD_DIR="$BUILD" TESSARA_NO_BUILD=1 TESSARA_RUN_ROOT="$ROOT/stop" "$SRC/scripts/run.sh" >"$ROOT/stop.out" 2>&1 &
runner=$!
for _ in $(seq 1 300); do
  folder=$(ls -d "$ROOT"/stop/run-* 2>/dev/null | head -1)
  [ -n "$folder" ] && [ -s "$folder/home.json" ] && break
  sleep 0.1
done
kill -TERM "$runner"
wait "$runner"
status=$?
check "stopped from outside the status is not 0" '[ "$status" -ne 0 ]'
check "stopped from outside no started process survives" '[ -s "$folder/pids" ] && [ "$(survivors "$folder")" -eq 0 ]'

# The failed checks come first and the runs' lines after them: a report that shows only the head of
# this output still names what failed.
# A run that stopped says why in a line of its own; those lines come before the long listing too.
if grep -q "^tessara: " "$ROOT/outputs"; then
  echo "== where runs stopped:"
  grep "^tessara: " "$ROOT/outputs"
fi
echo "== $failures failed checks; the runs' lines:"
cat "$ROOT/outputs"
# The run folders go with this check; a failed one keeps the runs' logs in the build tree, and its
# report ends with the last lines of each (CI keeps only what was printed).
if [ "$failures" -ne 0 ]; then
  kept="$BUILD/run-check-logs"
  rm -rf "$kept"
  for log in "$ROOT"/*/run-*/*.log; do
    [ -e "$log" ] || continue
    name=$(basename "$(dirname "$(dirname "$log")")")
    mkdir -p "$kept/$name" && cp "$log" "$kept/$name/"
    echo "== $name/$(basename "$log"), its last lines (all of them in $kept/$name):"
    tail -n 40 "$log"
  done
fi
[ "$failures" -eq 0 ]
