// The device record built from cloud entries: every field with its default, the information
// dictionary's 25 entries in order, the cloud recording plan cut at its first gap, and the module
// list in its three forms, including the malformed reports a device or the cloud can send.
#include <gtest/gtest.h>

#include "libs/TessaraServiceIntegrator/tessaraDevice.h"

using platform::Value;

namespace {

// Numbers and numeric texts are mixed: online and fw_uptodate are numbers but lat is the text
// "37", so one entry exercises conversion in both directions. It carries neither ctrl_stats nor
// module_info. The expected values in the first test are tied to these literals, so change both
// together.
Value fullEntry() {
  return Value{{"tessara_id", "12345678"},
               {"mac", "B0:C5:54:11:22:33"},
               {"device_model", "TC-5020"},
               {"device_name", "Nursery"},
               {"online", 1},
               {"hw_ver", "A1"},
               {"auth_key", "key-1"},
               {"password", "pw"},
               {"signal_addr", "sig.example.test"},
               {"features", Value::array({1, 2, 44})},
               {"agent_ver", "2.0.18"},
               {"fw_ver", "1.04"},
               {"fw_uptodate", 0},
               {"private_ip", "192.168.0.20"},
               {"private_port", "80"},
               {"public_ip", "203.0.113.7"},
               {"public_port", "8080"},
               {"decrypt_key", "dk"},
               {"lvr_info", {{"bound", "1"}}},
               {"gen", 2},
               {"lat", "37"},
               {"pin_code", "1234"},
               {"mpn", {{"plan", "gold"}}},
               {"cnvr",
                {{"tessara_id", "12345678"},
                 {"plan", "p1"},
                 {"space", 30},
                 {"plan_expire_time", "2027-01-01"},
                 {"content_valid_thru", "2026-12-01"},
                 {"state", "active"}}}};
}

// Module reports travel as JSON text inside the entry, not as nested dictionaries. A row that
// passes a bare dictionary as ctrl_stats expects an empty list, so valid reports must go through
// this helper.
std::string json(const Value& v) {
  return v.dump();
}

// The keys come back in iteration order, so comparing the result with a list checks order as well
// as presence. The expected lists are not alphabetical, which means the comparison holds only
// while Value keeps insertion order.
std::vector<std::string> keysOf(const Value& dict) {
  std::vector<std::string> keys;
  for (auto& [k, v] : dict.items()) keys.push_back(k);
  return keys;
}

// Checks the record's fields first, then the dictionary derived from the same entry. Several names
// change on the way: tessara_id is read back as tessara_no and mac as mac_address.
TEST(tessaraDevice, BuildsEveryFieldAndTheInformationDictionaryInOrder) {
  auto d = tessaraDevice::initWithDict(fullEntry());
  EXPECT_EQ(d->tessara_no, "12345678");
  EXPECT_EQ(d->mac_address, "B0:C5:54:11:22:33");
  EXPECT_EQ(d->online, "1");  // a number becomes its text
  EXPECT_EQ(d->fw_uptodate, "0");
  EXPECT_EQ(d->feature, Value::array({1, 2, 44}));  // kept as the cloud sends them
  // The entry sends 2 because a missing gen yields 1; with 1 here, a value that was never read
  // would go unnoticed.
  EXPECT_EQ(d->gen, 2);
  // The cloud sent the text "37"; the field and the dictionary entry both hold the number.
  EXPECT_EQ(d->lat, 37);
  // One cloud key, signal_addr, fills two fields, and the dictionary likewise lists both
  // signal_address and signal_addr.
  EXPECT_EQ(d->signal_addr, d->signal_address);
  // The null test comes first, so a missing tmp_Dic fails the expectation instead of being
  // dereferenced.
  EXPECT_EQ(d->tmp_Dic != nullptr && d->tmp_Dic->is_object(), true);
  EXPECT_TRUE(d->cmdQueue.is_array() && d->cmdQueue.empty());
  // The entry has no key for the index, the connection status or the delegate, so these are the
  // starting values of a new record.
  EXPECT_EQ(d->nvrDeviceIndex, -1);
  EXPECT_EQ(d->connectionStatus, 0u);
  EXPECT_FALSE(d->hasDelegate());
  // The comparison is element by element, so a new dictionary entry must be added here at its
  // exact position, and the size of 25 expected in the next test must change with it. gen and mpn
  // are in the cloud entry but have no place in this dictionary.
  const std::vector<std::string> expected = {
      "tessara_no",      "mac_address",  "model_name",  "device_nickname", "auk_key",     "device_password",
      "signal_address",  "online",       "feature",     "fw_ver",          "fw_agentVer", "fw_uptodate",
      "private_ip",      "private_port", "public_ip",   "public_port",     "signal_addr", "ctrl_stats",
      "tessara_service", "cnvr_service", "decrypt_key", "hw_ver",          "lvr_info",    "lat",
      "pin_code"};
  EXPECT_EQ(keysOf(d->device_info), expected);
  EXPECT_EQ(d->device_info["lat"], 37);
  EXPECT_EQ(d->device_info["online"], "1");
  EXPECT_EQ(d->device_info["cnvr_service"]["cnvr_state"], "active");
  // Each key of the cloud's cnvr dictionary gains the prefix cnvr_, so state becomes cnvr_state,
  // and the order of the six is fixed. That order also decides what survives when a key is
  // missing, as the next test shows.
  EXPECT_EQ(keysOf(d->cnvr_service),
            (std::vector<std::string>{"cnvr_tessara_id", "cnvr_plan", "cnvr_space", "cnvr_plan_expire_time",
                                      "cnvr_content_valid_thru", "cnvr_state"}));
}

// Each row builds a record from a damaged or partial entry and hands it to its own check. The
// shared rule is that bad input gives defaults and never a missing dictionary key or a failed
// construction.
TEST(tessaraDevice, EntriesWithValuesMissingOrOfTheWrongKind) {
  struct Case {
    const char* name;
    Value entry;
    // The record arrives as const, so a check can't create a dictionary entry by the act of
    // looking it up.
    std::function<void(const tessaraDevice&)> check;
  };
  const Case cases[] = {
      {"empty entry: every entry present with defaults", Value::object(),
       [](const tessaraDevice& d) {
         // The same 25 entries as for a full entry: absent input changes the values, not the set
         // of keys.
         EXPECT_EQ(d.device_info.size(), 25u);
         EXPECT_EQ(d.tessara_no, "");
         EXPECT_EQ(d.gen, 1);                 // no "gen"
         EXPECT_EQ(d.device_info["lat"], 0);  // no "lat": the number 0
         // Entries that hold containers keep their kind without input: feature and ctrl_stats are
         // lists, lvr_info is a dictionary.
         EXPECT_TRUE(d.device_info["feature"].is_array());
         EXPECT_TRUE(d.device_info["ctrl_stats"].is_array());
         EXPECT_TRUE(d.device_info["lvr_info"].is_object());
         EXPECT_TRUE(d.cnvr_service.empty());
       }},
      {"not a dictionary at all", Value::array({1, 2}),
       [](const tessaraDevice& d) { EXPECT_EQ(d.device_info.size(), 25u); }},
      {"online as the number 0", Value{{"online", 0}},
       [](const tessaraDevice& d) { EXPECT_EQ(d.device_info["online"], "0"); }},
      {"features not a list, lvr_info not a dictionary", Value{{"features", "1,2"}, {"lvr_info", "x"}},
       [](const tessaraDevice& d) {
         // The text "1,2" is not split into numbers; a value of the wrong kind is replaced by an
         // empty container of the right kind.
         EXPECT_EQ(d.feature, Value::array());
         EXPECT_EQ(d.lvr_info, Value::object());
       }},
      {"a device number sent as a number", Value{{"tessara_id", 12345678}},
       [](const tessaraDevice& d) { EXPECT_EQ(d.tessara_no, "12345678"); }},
      {"cnvr without space stops after the plan",
       Value{{"cnvr", {{"tessara_id", "1"}, {"plan", "p"}, {"plan_expire_time", "t"}}}},
       [](const tessaraDevice& d) {
         // Copying goes in the order tessara_id, plan, space, plan_expire_time and stops at the
         // first absent key. space is missing here, so the expiry "t" is dropped although the
         // cloud sent it.
         EXPECT_EQ(d.cnvr_service, (Value{{"cnvr_tessara_id", "1"}, {"cnvr_plan", "p"}}));
       }},
      {"cnvr without plan holds only the number", Value{{"cnvr", {{"tessara_id", "1"}, {"space", 3}}}},
       [](const tessaraDevice& d) {
         // The gap is now at plan, so space 3 is lost and just the number remains.
         EXPECT_EQ(d.cnvr_service, (Value{{"cnvr_tessara_id", "1"}}));
       }},
      {"cnvr without tessara_id is empty", Value{{"cnvr", {{"plan", "p"}}}},
       [](const tessaraDevice& d) { EXPECT_TRUE(d.cnvr_service.empty()); }},
      {"cnvr not a dictionary", Value{{"cnvr", "gold"}},
       [](const tessaraDevice& d) { EXPECT_TRUE(d.cnvr_service.empty()); }},
      {"lat as a text with garbage", Value{{"lat", "12abc"}}, [](const tessaraDevice& d) { EXPECT_EQ(d.lat, 12); }},
  };
  for (const auto& c : cases) {
    // Names the row in any failure below, including those raised inside the row's lambda, whose
    // line alone would not tell which input was used.
    SCOPED_TRACE(c.name);
    auto d = tessaraDevice::initWithDict(c.entry);
    c.check(*d);
  }
}

// In these rows a status with Version is form 1 and needs module_info, one with VirtualModule and
// ModuleInfo is form 2, and one with ModuleInfo alone is form 3. Unreadable or unknown input
// yields an empty list, not an error.
TEST(tessaraDevice, ModuleListForms) {
  // Op is matched to the module list by position: for VMID 7, Op [1,0] against mID [3,4] gives
  // module 3 status 1 and module 4 status 0. VMID 9 has no counterpart in form1Info, so it does
  // not appear in the result.
  const Value form1Status = {{"Version", "1.2.0"},
                             {"VM", Value::array({{{"VMID", 7}, {"On", 1}, {"Op", Value::array({1, 0})}},
                                                  {{"VMID", 9}, {"On", 0}, {"Op", Value::array({1})}}})}};
  // mID holds numbers while Mod is keyed by texts, so the identifiers must become "3" and "4"
  // before the lookup; the expected lists show them converted. VMID 8 is absent from form1Status
  // and is therefore left out of the first row's result.
  const Value form1Info = {{"VM", Value::array({{{"VMID", 7}, {"VMName", "Hall"}, {"mID", Value::array({3, 4})}},
                                                {{"VMID", 8}, {"VMName", "Unpaired"}, {"mID", Value::array({3})}}})},
                           {"Mod", {{"3", {{"MName", "Door"}, {"Type", "sensor"}}}, {"4", {{"MName", "Siren"}}}}}};
  struct Case {
    const char* name;
    Value ctrlStats;
    Value moduleInfo;
    Value expected;
  };
  // Missing statuses count as 0: Op [5] for modules 3 and 4 gives Door 5 and Siren 0. Without VM,
  // mID "4,5,3" sets the order: 4 is Siren with status 1, 5 has no description and is skipped, 3
  // is Door with 0. In form 2, ModuleID "10,11" finds module 10 only, yet mID still lists both;
  // module 12 is named by nothing and is left out. A numeric ModuleID gets neither ModuleList nor
  // mID.
  const Case cases[] = {
      {"form 1 with module_info and VM", json(form1Status), json(form1Info),
       Value::array(
           {{{"VMID", 7},
             {"VMName", "Hall"},
             {"mID", Value::array({"3", "4"})},
             {"Online", 1},
             {"isVMModule", 1},
             {"ModuleList",
              Value::array(
                  {{{"MName", "Door"}, {"Type", "sensor"}, {"isVMModule", 0}, {"OPStatus", 1}, {"NickName", "Door"}},
                   {{"MName", "Siren"}, {"isVMModule", 0}, {"OPStatus", 0}, {"NickName", "Siren"}}})},
             {"Version", "1.2.0"},
             {"VMNickName", "Hall"}}})},
      {"form 1 with a status list shorter than the modules",
       json(Value{{"Version", "1"}, {"VM", Value::array({{{"VMID", 7}, {"Op", Value::array({5})}}})}}), json(form1Info),
       Value::array(
           {{{"VMID", 7},
             {"VMName", "Hall"},
             {"mID", Value::array({"3", "4"})},
             {"isVMModule", 1},
             {"ModuleList",
              Value::array(
                  {{{"MName", "Door"}, {"Type", "sensor"}, {"isVMModule", 0}, {"OPStatus", 5}, {"NickName", "Door"}},
                   {{"MName", "Siren"}, {"isVMModule", 0}, {"OPStatus", 0}, {"NickName", "Siren"}}})},
             {"Version", "1"},
             {"VMNickName", "Hall"}}})},
      {"form 1 with Op not a list", json(Value{{"Version", "1"}, {"VM", Value::array({{{"VMID", 8}, {"Op", "on"}}})}}),
       json(form1Info),
       Value::array(
           {{{"VMID", 8},
             {"VMName", "Unpaired"},
             {"mID", Value::array({"3"})},
             {"isVMModule", 1},
             {"ModuleList",
              Value::array(
                  {{{"MName", "Door"}, {"Type", "sensor"}, {"isVMModule", 0}, {"OPStatus", 0}, {"NickName", "Door"}}})},
             {"Version", "1"},
             {"VMNickName", "Unpaired"}}})},
      {"form 1 with module_info and no VM", json(Value{{"Version", "2"}, {"Mod", {{"mID", "4,5,3"}, {"4", 1}}}}),
       json(form1Info),
       Value::array({{{"MName", "Siren"}, {"isVMModule", 0}, {"OPStatus", 1}, {"Version", "2"}},
                     {{"MName", "Door"}, {"Type", "sensor"}, {"isVMModule", 0}, {"OPStatus", 0}, {"Version", "2"}}})},
      {"form 1 with mID a number", json(Value{{"Version", "2"}, {"Mod", {{"mID", 4}}}}), json(form1Info),
       Value::array()},
      {"form 1 without module_info", json(form1Status), Value(), Value::array()},
      {"form 1 with module_info not JSON", json(form1Status), "{not json", Value::array()},
      {"form 1 with module_info a number", json(form1Status), 42, Value::array()},
      {"form 2 naming a missing module",
       json(Value{{"VirtualModule", Value::array({{{"VMID", 1}, {"ModuleID", "10,11"}}})},
                  {"ModuleInfo", Value::array({{{"ModuleID", "10"}, {"Name", "A"}}, {{"ModuleID", "12"}}})}}),
       Value(),
       Value::array({{{"VMID", 1},
                      {"ModuleID", "10,11"},
                      {"isVMModule", 1},
                      {"ModuleList", Value::array({{{"ModuleID", "10"}, {"Name", "A"}, {"isVMModule", 0}}})},
                      {"mID", Value::array({"10", "11"})}}})},
      {"form 2 with ModuleID a number",
       json(Value{{"VirtualModule", Value::array({{{"VMID", 1}, {"ModuleID", 10}}})},
                  {"ModuleInfo", Value::array({{{"ModuleID", "10"}}})}}),
       Value(), Value::array({{{"VMID", 1}, {"ModuleID", 10}, {"isVMModule", 1}}})},
      {"form 3", json(Value{{"ModuleInfo", Value::array({{{"ModuleID", "1"}}, "junk", {{"ModuleID", "2"}}})}}), Value(),
       Value::array({{{"ModuleID", "1"}, {"isVMModule", 0}}, {{"ModuleID", "2"}, {"isVMModule", 0}}})},
      {"form 3 with ModuleInfo not a list", json(Value{{"ModuleInfo", "x"}}), Value(), Value::array()},
      {"ctrl_stats not a text", Value{{"ModuleInfo", Value::array()}}, Value(), Value::array()},
      {"ctrl_stats not JSON", "{\"Version\":", Value(), Value::array()},
      {"ctrl_stats a list", "[1,2]", Value(), Value::array()},
      {"ctrl_stats nested too deep", std::string(200, '[') + std::string(200, ']'), Value(), Value::array()},
      {"none of the forms", json(Value{{"Other", 1}}), Value(), Value::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value got = tessaraDevice::moduleListFrom(c.ctrlStats, c.moduleInfo);
    // The comparison covers the whole list, so an extra key fails as well as a missing one; the
    // dump prints what was built.
    EXPECT_EQ(got, c.expected) << got.dump();
    // The record keeps the same list in its dictionary.
    auto d = tessaraDevice::initWithDict(Value{{"ctrl_stats", c.ctrlStats}, {"module_info", c.moduleInfo}});
    // The field is ctrl_status but the dictionary key is ctrl_stats, the same name the raw report
    // has in the cloud entry. Both hold the parsed list, not the text that came in.
    EXPECT_EQ(d->ctrl_status, c.expected);
    EXPECT_EQ(d->device_info["ctrl_stats"], c.expected);
  }
}

TEST(tessaraDevice, ConvertWithoutModuleInformationMarksVersionsInPlace) {
  // The list holds one dictionary and the bare number 5, so both kinds of element pass through the
  // conversion.
  const Value S = {{"Version", "1"}, {"ModuleInfo", Value::array({{{"ModuleID", "1"}}, 5})}};
  const Value out = tessaraDevice::convertNewCtrlStatus(S, std::nullopt);
  // Without module information a module is given "0.0.0", not the report's own Version "1".
  EXPECT_EQ(out["ModuleInfo"][0]["Version"], "0.0.0");
  // Elements that are not dictionaries keep their value and position.
  EXPECT_EQ(out["ModuleInfo"][1], 5);
  EXPECT_FALSE(out.contains("ModuleList"));
  // Texts pass unchanged, 3.5 keeps its fraction and true becomes "1". The next check shows that a
  // text such as "1,2" is not split here but gives an empty list.
  EXPECT_EQ(tessaraDevice::convertIntAryToStringAry(Value::array({1, "2", 3.5, true})),
            Value::array({"1", "2", "3.5", "1"}));
  EXPECT_EQ(tessaraDevice::convertIntAryToStringAry(Value("1,2")), Value::array());
}

TEST(tessaraDevice, UpdateAUKChangesTheKeyAndTheDictionary) {
  auto d = tessaraDevice::initWithDict(fullEntry());
  d->updateAUK("key-2");
  EXPECT_EQ(d->auth_key(), "key-2");
  // Tunnel registrations and device logs read the dictionary: it carries the new key too.
  EXPECT_EQ(d->device_info["auk_key"], "key-2");
}

TEST(tessaraDevice, DeviceTypeByExactGroupName) {
  auto d = tessaraDevice::initWithDict(Value::object());
  // One record serves all rows, so order matters: "camera" follows "NVR", and its 0 shows that an
  // unknown group resets the type instead of leaving the earlier 4. Matching is case-sensitive.
  const std::pair<std::optional<std::string_view>, uint64_t> cases[] = {
      {"CAMERA", 1}, {"ROUTER", 2}, {"NAS", 3}, {"NVR", 4}, {"camera", 0}, {"", 0}, {std::nullopt, 0}};
  for (const auto& [group, type] : cases) {
    d->findDeviceType(group);
    EXPECT_EQ(d->device_type, type) << group.value_or("(none)");
  }
}

TEST(tessaraDevice, ModelAnswersAndTextTrimming) {
  // The trailing L does not hide the model: this record still counts as supported, answers yes to
  // PTZ and gets the picture model_tc5020.
  auto ptz = tessaraDevice::initWithDict(Value{{"device_model", "TC-5020L"}});
  auto plain = tessaraDevice::initWithDict(Value{{"device_model", "TC-2100"}});
  auto other = tessaraDevice::initWithDict(Value{{"device_model", "XR-1"}});
  EXPECT_TRUE(ptz->isSupportedModel());
  EXPECT_TRUE(ptz->isPTZSupport());
  EXPECT_TRUE(plain->isSupportedModel());
  EXPECT_FALSE(plain->isPTZSupport());
  EXPECT_FALSE(other->isSupportedModel());
  EXPECT_EQ(other->getModelImage(), "no_icon");
  EXPECT_EQ(ptz->getModelImage(), "model_tc5020");

  struct Case {
    std::optional<std::string_view> in;
    bool trim, escape;
    std::string out;
  };
  // Trimming affects the ends only, so the inner space of "a b" stays. An escape that can't be
  // decoded leaves the text as it was: "50%" has no digits after the sign, and "%FF%FE" would give
  // bytes that are not valid UTF-8. "%E2%82%AC" is three bytes forming one character. An absent
  // text becomes an empty one.
  const Case cases[] = {
      {"  a b \r\n", true, false, "a b"}, {"  a%20b ", true, true, "a b"},   {"%E2%82%AC", false, true, "\u20ac"},
      {"50%", false, true, "50%"},        {"%FF%FE", false, true, "%FF%FE"}, {std::nullopt, true, true, ""},
      {" \t\n", true, false, ""},         {" x ", false, false, " x "},
  };
  for (const auto& c : cases) EXPECT_EQ(tessaraDevice::trimAndEscapesString(c.in, c.trim, c.escape), c.out);
}

}  // namespace
