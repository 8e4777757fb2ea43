// The device dictionaries of a sign-in over a large feature file: a generated document of 1,000
// models (four groups, two hardware revisions each) is parsed and the dictionaries of 200 listed
// devices are built from it (about a dozen feature file queries each, answered from the parsed
// document), the list serialised. jq does the same in the same run: it parses the same document
// and builds the same 200 dictionaries (the model's section found across the groups, its revision
// entry, feature codes mapped to tags, the camera family, push, image, applications, forced
// upgrade) with a program of its own; before timing, both lists are compared key by key. jq's
// start-up (the program over an empty document) is measured each round and subtracted. Rounds
// alternate; the jq ratio (jq's time over ours) is shown for information, the goal is the 50 ms
// budget for parse and dictionaries together. Then the Google Benchmarks of our side, whole and in
// its two halves (parse; dictionaries over a parsed document).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/AppInfo.h"
#include "support/TestHome.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Value;

constexpr int kModels = 1000;
constexpr int kDevices = 200;
const char* kGroups[] = {"Camera", "Router", "NVR", "NAS"};

std::string modelName(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "BM-%04d", i);
  return buf;
}

// Prefix and number (appending keeps GCC's -Wrestrict false positive on "text" + string away).
std::string numbered(const char* prefix, int n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

std::string makeDocument() {
  Value device = Value::object();
  for (int i = 0; i < kModels; ++i) {
    Value hardware = Value::object();
    for (const char* rev : {"A1", "B1"}) {
      hardware[rev] = {
          {"Setup_qig", {{"manual", {"wifi", "cable"}}, {"qrcode", {"scan"}}}},
          {"Feature", {{"default", {1, 2, 6, 7, 8, 9, 10, 12, 19, 20, 21, 300 + i % 6}}, {"2.0.0", {1, 10}}}},
          {"Push_sub", i % 3 != 0 ? 1 : 0},
          {"xhdpi", numbered("img_", i) + ".png"},
          {"NotSupportSite", {"cn"}},
          {"ForceUpgrade", {"1.0.0", "1.0.1"}},
      };
    }
    device[kGroups[i % 4]][modelName(i)] = {
        {"Hardware", hardware},
        {"Config", {{"iPhone_app", {"tessara Lite", "Tessara"}}, {"iPad_app", {"tessara+"}}, {"SSID_Prefix", "P-"}}}};
  }
  return Value{{"Device", device}, {"Config", {{"RelayCountDown", {{"us", 300}}}}}}.dump();
}

Value makeDevices() {
  Value list = Value::array();
  for (int i = 0; i < kDevices; ++i) {
    const int m = (i * 37) % kModels;
    list.push_back({{"tessara_id", numbered("D", i)},
                    {"mac", numbered("B0:C5:54:00:01:", 10 + i % 90)},
                    {"device_model", modelName(m)},
                    {"device_name", numbered("Device ", i)},
                    {"password", "pw"},
                    {"online", i % 4 ? "1" : "0"},
                    {"hw_ver", i % 2 ? "A1" : "B1"},
                    {"agent_ver", i % 5 ? "1.0.0" : "2.0.0"},
                    {"features", {1, 10, 12, 27, 304}},
                    {"fw_ver", "1.0"},
                    {"fw_uptodate", "1"}});
  }
  return list;
}

// jq builds the same dictionaries from the same document.
const char* kJqProgram = R"JQ(
{"1":"Basic","2":"2.4G","3":"5G","4":"Internet","5":"MPN","6":"LIVE","7":"MD","8":"IR","9":"SDCARD","10":"2WA",
 "11":"SD","12":"PTZ","13":"REPEATER","14":"FISHEYE","15":"PIR","16":"ePTZ","17":"TL","18":"HEAT","19":"LULLABY",
 "20":"2WF","21":"WLED","22":"URLENC","23":"LED","24":"WIFI","25":"Brightness","26":"CameraSpeaker","29":"Ethernet",
 "32":"WPS","33":"PLC","34":"BLE","38":"PRIVACY","45":"HOME","100":"PLUG","300":"WIFIAP","301":"STATUS",
 "302":"TAVRA","303":"ORVEL","304":"GANTO","305":"Z17","309":"WCP","310":"HNAP","1000":"CNVR","1001":"CNVR-A",
 "1100":"LR","1101":"LR-S","1102":"LR-M"} as $tags
| . as $doc
| def family($list): (if ($list|index(304)) then ["GANTO"] elif ($list|index(302)) then ["TAVRA"]
    elif ($list|index(303)) then ["ORVEL"] elif ($list|index(305)) then ["Z17"] else [] end);
  def tagsOf($codes; $entry): if ($codes|length) == 0 then [] else
    ([$codes[] | tostring | $tags[.] // empty] + family($entry)) end;
[ $devs[0][] | . as $e
  | ([$doc.Device | to_entries[] | select(.value[$e.device_model] != null)
      | {g: .key, s: .value[$e.device_model]}] | first) as $m
  | ($m.s.Hardware[$e.hw_ver[0:1] + "1"]) as $h
  | ($h.Feature.default) as $dflt
  | {korvono: $e.tessara_id, mac: $e.mac, model: $e.device_model, name: $e.device_name, password: $e.password,
     online: $e.online, fw_uptodate: $e.fw_uptodate, fw_ver: $e.fw_ver, lat: 0,
     device_feature: tagsOf($e.features; $dflt),
     push_enable: (if ($h.Push_sub // 0) != 0 then "1" else "0" end), hw_ver: $e.hw_ver,
     group: ($m.g | ascii_upcase), image: $h.xhdpi, app: $m.s.Config.iPhone_app,
     feature: tagsOf(($h.Feature[$e.agent_ver] // $dflt); $dflt),
     force_upgrade: (if ($h.ForceUpgrade | index($e.agent_ver)) then "1" else "0" end), gen: 1} ]
)JQ";

struct Ours {
  std::shared_ptr<FeatureManager> manager;
  std::shared_ptr<TessaraServiceIntegrator> tsi;

  explicit Ours(const Value& devices) {
    TSIModuleFactories f;
    f.featureManager = [this](std::shared_ptr<FeatureManagerDelegate> d) {
      manager = std::make_shared<FeatureManager>(FeatureManager::Token{}, d, FeatureManager::Options{});
      return manager;
    };
    tsi = TessaraServiceIntegrator::initService(f);
    for (const auto& e : devices) tsi->loginResult().push_back(tessaraDevice::initWithDict(e));
  }
  // Parse, then every dictionary; the serialised list's size.
  size_t run(const std::string& document) {
    manager->setConfigDict(Value::parse(document));
    Value list = Value::array();
    for (const auto& rec : tsi->loginResult()) list.push_back(tsi->deviceDictionary(*rec));
    return list.dump().size();
  }
};

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double runJq(const std::filesystem::path& dir, const std::string& doc, const std::string& devs,
             const std::string& out = "/dev/null") {
  const std::string cmd = "jq -c --slurpfile devs '" + (dir / devs).string() + "' -f '" + (dir / "prog.jq").string() +
                          "' '" + (dir / doc).string() + "' > '" + out + "'";
  const auto t0 = Clock::now();
  const int rc = std::system(cmd.c_str());
  const auto t1 = Clock::now();
  if (rc != 0) {
    std::fprintf(stderr, "jq failed (%d)\n", rc);
    return -1;
  }
  return seconds(t0, t1);
}

std::string g_document;
Value g_devices;

void BM_BuildDictionaries(benchmark::State& state) {
  Ours ours(g_devices);
  for (auto _ : state) benchmark::DoNotOptimize(ours.run(g_document));
  state.counters["devices"] = kDevices;
}
BENCHMARK(BM_BuildDictionaries)->Unit(benchmark::kMillisecond);

// The two halves on their own: parsing the document, and the dictionaries over a parsed one.
void BM_ParseDocument(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Value::parse(g_document).size());
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond);

void BM_DictionariesOnly(benchmark::State& state) {
  Ours ours(g_devices);
  ours.manager->setConfigDict(Value::parse(g_document));
  for (auto _ : state) {
    Value list = Value::array();
    for (const auto& rec : ours.tsi->loginResult()) list.push_back(ours.tsi->deviceDictionary(*rec));
    benchmark::DoNotOptimize(list.size());
  }
}
BENCHMARK(BM_DictionariesOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  platform::app::setInfo("CFBundleName", "tessara Lite");
  tessara::testing::TestHome home;
  g_document = makeDocument();
  g_devices = makeDevices();
  const bool quick = benchreport::quick();
  const int rounds = quick ? 2 : 9;
  std::printf("feature dictionaries: %d models (%zu KiB), %d devices, %d rounds\n", kModels, g_document.size() / 1024,
              kDevices, rounds);
  if (std::system("command -v jq > /dev/null 2>&1") != 0) {
    std::printf("jq not installed (scripts/setup.sh installs it); comparison skipped\n");
  } else {
    const auto dir = home.path();
    std::ofstream(dir / "doc.json") << g_document;
    std::ofstream(dir / "devs.json") << g_devices.dump();
    std::ofstream(dir / "empty.json") << "{\"Device\": {}}";
    std::ofstream(dir / "nodevs.json") << "[]";
    std::ofstream(dir / "prog.jq") << kJqProgram;
    Ours ours(g_devices);
    // Same work: jq's dictionaries must hold what ours hold for the keys it builds.
    if (runJq(dir, "doc.json", "devs.json", (dir / "jq.json").string()) < 0) return 1;
    ours.run(g_document);
    {
      std::ifstream in(dir / "jq.json");
      const Value theirs = Value::parse(in, nullptr, false);
      size_t same = 0;
      for (size_t i = 0; theirs.is_array() && i < theirs.size() && i < ours.tsi->loginResult().size(); ++i) {
        const Value mine = ours.tsi->deviceDictionary(*ours.tsi->loginResult()[i]);
        bool eq = true;
        for (const char* k :
             {"korvono", "model", "device_feature", "feature", "group", "push_enable", "image", "app", "force_upgrade"})
          eq = eq && mine.value(k, Value()) == theirs[i].value(k, Value());
        same += eq;
        if (!eq && same + 1 == i + 1)
          std::printf("first difference:\n ours %s\n jq   %s\n", mine.dump().c_str(), theirs[i].dump().c_str());
      }
      std::printf("dictionaries equal to jq's on the compared keys: %zu of %d\n", same, kDevices);
      if (same != static_cast<size_t>(kDevices)) return 1;
    }
    benchreport::Comparison c;
    c.path = "feature dictionaries, 200 devices over 1,000 models vs jq";
    c.unit = "ms";
    c.higherIsBetter = false;
    c.goal = 0;  // jq is the reference figure; the goal is the budget below
    std::printf("%5s %10s %10s %10s %8s\n", "round", "ours_ms", "jq_ms", "startup_ms", "ratio");
    for (int r = 0; r < rounds; ++r) {
      double mine = 0, theirs = 0, startup = 0;
      auto runOurs = [&] {
        const auto t0 = Clock::now();
        if (ours.run(g_document) == 0) std::fprintf(stderr, "empty list\n");
        mine = seconds(t0, Clock::now()) * 1000;
      };
      auto runTheirs = [&] {
        startup = runJq(dir, "empty.json", "nodevs.json") * 1000;
        theirs = runJq(dir, "doc.json", "devs.json") * 1000 - startup;
      };
      if (r % 2 == 0) {
        runOurs();
        runTheirs();
      } else {
        runTheirs();
        runOurs();
      }
      c.add(mine, theirs);
      std::printf("%5d %10.2f %10.2f %10.2f %8.2f\n", r, mine, theirs, startup, mine > 0 ? theirs / mine : 0.0);
    }
    c.print();
    benchreport::Comparison budget;
    budget.path = "feature dictionaries, 200 devices: the 50 ms budget";
    budget.unit = "ms";
    budget.higherIsBetter = false;
    for (double v : c.ours) budget.add(v, 50.0);
    budget.print();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
