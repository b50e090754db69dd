#include "protocol/ModelTable.h"
#include "protocol/OutputItem.h"
#include "publish/BrokerUrl.h"
#include "publish/DeviceTopics.h"
#include "publish/RawRecord.h"
#include "publish/ValuesMessage.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <regex>

namespace orvanta::publish {
namespace {

TEST(BrokerUrlTest, ReadsEveryPartAndRefusesWhatCannotWork) {
    struct Case {
        const char* text;
        bool ok;
        bool tls;
        const char* user;
        const char* host;
        int port;
        const char* prefix;
    };
    const Case cases[] = {
        {"mqtt://broker", true, false, "", "broker", 1883, ""},
        {"mqtt://broker/", true, false, "", "broker", 1883, ""},
        {"mqtts://ann@broker.lan:9000/lab/rig2/", true, true, "ann", "broker.lan", 9000,
         "lab/rig2"},
        {"mqtts://broker/x", true, true, "", "broker", 8883, "x"},
        {"mqtt://[::1]:1884/p", true, false, "", "::1", 1884, "p"},
        {"mqtt://ann:secret@broker/p", false, false, "", "", 0,
         ""}, // a password never stands in the URL
        {"http://broker/p", false, false, "", "", 0, ""},
        {"mqtt://:1883/p", false, false, "", "", 0, ""},
        {"mqtt://broker:0/p", false, false, "", "", 0, ""},
        {"mqtt://broker:70000/p", false, false, "", "", 0, ""},
        {"mqtt://broker:12x/p", false, false, "", "", 0, ""},
        {"mqtt://broker:/p", false, false, "", "", 0, ""},
        {"mqtt://broker/a/+/b", false, false, "", "", 0, ""},
        {"mqtt://broker/a/#", false, false, "", "", 0, ""},
        {"mqtt://broker/a//b", false, false, "", "", 0, ""},
        {"mqtt://[::1/p", false, false, "", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const BrokerUrlParse parsed = ParseBrokerUrl(c.text);
        ASSERT_EQ(parsed.url.has_value(), c.ok) << parsed.error;
        if (!c.ok) {
            EXPECT_FALSE(parsed.error.empty());
            continue;
        }
        EXPECT_EQ(parsed.url->tls, c.tls);
        EXPECT_EQ(parsed.url->user, c.user);
        EXPECT_EQ(parsed.url->host, c.host);
        EXPECT_EQ(parsed.url->port, c.port);
        EXPECT_EQ(parsed.url->prefix, c.prefix);
    }
    const RemoteUrlParse remote = ParseRemoteUrl("mqtt://h:2000/lab/rig/ttyUSB0");
    ASSERT_TRUE(remote.url);
    EXPECT_EQ(remote.url->prefix, "lab/rig");
    EXPECT_EQ(remote.device, "ttyUSB0");
    EXPECT_FALSE(ParseRemoteUrl("mqtt://h/").url);
}

TEST(DeviceTopicsTest, DeviceNamesBecomeOneSafeLevel) {
    const std::pair<const char*, const char*> cases[] = {
        {"ttyUSB0", "ttyUSB0"},    {"a/b+c#d", "a_b_c_d"},
        {"$SYS", "_SYS"},          {"", "device"},
        {"tab\there", "tab_here"}, {"usb-FTDI_FT232R_A1-if00", "usb-FTDI_FT232R_A1-if00"},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(SafeTopicLevel(name), safe) << name;
    }
    EXPECT_EQ(TopicsFor("lab/rig", "dev").raw, "lab/rig/dev/raw");
    EXPECT_EQ(TopicsFor("", "dev").status, "dev/status");
}

// A payload with all thirteen items: every float field 1.0 except the accelerations (9.81)
// and the GPS status byte 0xE7, position 30.5/114.25/12.5, UTC 2020-05-29 08:03:09.
std::vector<std::uint8_t> FullPayload() {
    std::vector<std::uint8_t> p;
    const auto f32 = [&p](float v) {
        const auto bits = std::bit_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            p.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    };
    const auto f64 = [&p](double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) {
            p.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    };
    for (int i = 0; i < 6; ++i) {
        f32(1.0f); // Euler, Gyro
    }
    for (int i = 0; i < 3; ++i) {
        f32(9.81f);
    }
    for (int i = 0; i < 3; ++i) {
        f32(1.0f); // Mag
    }
    f32(25.5f), f32(30.25f);
    p.insert(p.end(), {0xE8, 0x03, 0, 0});           // runtime 1000 ms
    p.insert(p.end(), {0xD0, 0x07, 0, 0, 0xE7, 12}); // GPS: 2 s, status, 12 satellites
    p.insert(p.end(), {0x10, 0x27, 0x01, 0x00});     // QNE 10000 (low 16 bits)
    p.insert(p.end(), {0xA0, 0x86, 0x01, 0x00});     // Baro 34464 (low 16 bits)
    f64(30.5), f64(114.25), f64(12.5);
    f32(0.5f), f32(-0.5f), f32(0.0f);                // velocity
    p.insert(p.end(), {0xE4, 0x07, 5, 29, 8, 3, 9}); // UTC
    f32(123.5f);                                     // magnetic heading
    return p;
}

std::vector<std::string> MemberNames(const std::string& json) {
    std::vector<std::string> names;
    static const std::regex name("\"([a-z_0-9]+)\":");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), name);
         it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

TEST(ValuesMessageTest, EachModelNamesTheValuesItsFramesCarryInFixedUnits) {
    const std::vector<std::uint8_t> payload = FullPayload();
    ASSERT_EQ(payload.size(), protocol::kAllOutputItemsPayload);
    struct Case {
        int model;
        std::uint32_t mask;
        std::vector<std::string> names;
    };
    const std::vector<std::string> head = {"time", "model"};
    const auto with = [&head](std::vector<std::string> rest) {
        std::vector<std::string> all = head;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    const std::vector<std::string> imu = {"roll_deg",   "pitch_deg",  "yaw_deg",
                                          "gyro_x_dps", "gyro_y_dps", "gyro_z_dps",
                                          "acc_x_g",    "acc_y_g",    "acc_z_g"};
    std::vector<std::string> vk100 = imu;
    vk100.insert(vk100.end(), {"mag_x_ut",
                               "mag_y_ut",
                               "mag_z_ut",
                               "mcu_temp_c",
                               "device_temp_c",
                               "runtime_s",
                               "gps_time_of_week_s",
                               "satellites",
                               "gps_mode",
                               "true_heading_flag",
                               "utc_flag",
                               "week_flag",
                               "time_of_week_flag",
                               "gps_fix",
                               "qne_cm",
                               "baro_pa",
                               "latitude_deg",
                               "longitude_deg",
                               "altitude_m",
                               "vel_x_mps",
                               "vel_y_mps",
                               "vel_z_mps",
                               "utc",
                               "mag_heading_deg"});
    std::vector<std::string> vn300 = imu;
    vn300.insert(vn300.end(), {"mcu_temp_c", "device_temp_c", "runtime_s", "gps_time_of_week_s",
                               "satellites", "true_heading_flag", "velocity_flag", "position_flag",
                               "time_status", "rtk_quality", "latitude_deg", "longitude_deg",
                               "altitude_m", "vel_x_mps", "vel_y_mps", "vel_z_mps"});
    const std::uint32_t imuMask = protocol::ModelRow(1).itemMask;
    const std::uint32_t vn300Mask = 0x2 | 0x8 | 0x10 | 0x40 | 0x800 | 0x10000 | 0x80000 | 0x100000;
    const Case cases[] = {
        {0, protocol::kAllOutputItems, with(vk100)},
        {1, imuMask, with(imu)},
        {2, vn300Mask, with(vn300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // The payload holds the items of the mask only, in order.
        std::vector<std::uint8_t> items;
        std::size_t at = 0;
        const std::size_t sizes[] = {12, 12, 12, 12, 8, 4, 6, 4, 4, 24, 12, 7, 4};
        const std::uint32_t bits[] = {0x2,      0x8,       0x10,     0x20,    0x40,
                                      0x800,    0x10000,   0x20000,  0x40000, 0x80000,
                                      0x100000, 0x2000000, 0x8000000};
        for (int i = 0; i < 13; ++i) {
            if ((c.mask & bits[i]) != 0) {
                items.insert(items.end(), payload.begin() + at, payload.begin() + at + sizes[i]);
            }
            at += sizes[i];
        }
        DecodedFrame frame{
            c.mask, items, c.model, protocol::ModelRow(c.model).name, 9.8f, 1781053323123456789};
        const std::string json = BuildValuesJson(frame);
        EXPECT_EQ(MemberNames(json), c.names) << json;
        EXPECT_NE(json.find("\"time\":\"2026-06-10T01:02:03.123456Z\""), std::string::npos) << json;
        // Degrees whatever the window shows, the decoders' conversion; g from the gravity.
        EXPECT_NE(json.find("\"roll_deg\":57.29578,"), std::string::npos) << json;
        EXPECT_NE(json.find("\"gyro_x_dps\":57.29578,"), std::string::npos) << json;
        EXPECT_NE(json.find("\"acc_x_g\":1.0010204,"), std::string::npos) << json;
    }
    DecodedFrame frame{protocol::kAllOutputItems, payload, 0, "VK100", 9.8f, 0};
    const std::string vk = BuildValuesJson(frame);
    for (const char* member :
         {"\"gps_mode\":\"RTK\"", "\"gps_fix\":\"3D fix\"", "\"utc_flag\":\"Invalid\"",
          "\"qne_cm\":10000", "\"baro_pa\":34464", "\"latitude_deg\":30.5",
          "\"utc\":\"2020-05-29T08:03:09\"", "\"runtime_s\":1,", "\"satellites\":12"}) {
        EXPECT_NE(vk.find(member), std::string::npos) << member << " in " << vk;
    }
    // A VN300 RTK quality text that ends in a space is published without it.
    frame.modelIndex = 2;
    std::vector<std::uint8_t> rtk = payload;
    rtk[12 * 4 + 8 + 4 + 4] = 0x04; // status byte: RTK fixed
    frame.payload = rtk;
    EXPECT_NE(BuildValuesJson(frame).find("\"rtk_quality\":\"RTK fixed\""), std::string::npos);
}

TEST(ValuesMessageTest, ShortPayloadsAndOddTextsStayValid) {
    const std::vector<std::uint8_t> nan = {0x00, 0x00, 0xC0, 0x7F, 0, 0, 0, 0, 0, 0, 0};
    // Euler's third float is cut off: the item is left out, as the decoders clear it.
    EXPECT_EQ(MemberNames(BuildValuesJson({0x2, nan, 0, "VK100", 9.8f, 0})),
              (std::vector<std::string>{"time", "model"}));
    const std::vector<std::uint8_t> nanEuler = {0x00, 0x00, 0xC0, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_NE(BuildValuesJson({0x2, nanEuler, 0, "VK100", 9.8f, 0}).find("\"roll_deg\":null"),
              std::string::npos);
    std::string json;
    AppendJsonString(json, "a\"b\\c\n\xC3\xA9\xFF\xE2\x82");
    EXPECT_EQ(json, "\"a\\\"b\\\\c\\u000a\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
    EXPECT_EQ(BuildStatusJson({true, "VK100", "/dev/ttyUSB0", 200, 3, 0}),
              "{\"state\":\"online\",\"model\":\"VK100\",\"port\":\"/dev/ttyUSB0\","
              "\"rate_hz\":200,\"miscount\":3,\"dropped\":0}");
}

TEST(RawRecordTest, RecordsReadBackAndDamagedOnesAreRefused) {
    const std::uint8_t bytes[] = {0xFF, 0x00, 0x57, 0x03};
    const std::string record = BuildRawRecord(recording::CaptureDirection::HostToDevice, bytes,
                                              sizeof bytes, 1700000000123456789);
    ASSERT_EQ(record.size(), kRawHeaderSize + 1 + sizeof bytes);
    const auto view =
        std::span(reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
    const auto parsed = ParseRawRecord(view);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->direction, recording::CaptureDirection::HostToDevice);
    EXPECT_EQ(parsed->timeNs, 1700000000123456789);
    EXPECT_TRUE(std::equal(parsed->bytes.begin(), parsed->bytes.end(), bytes));
    // A pcap record header, little-endian: seconds first.
    EXPECT_EQ(std::memcmp(record.data(), "\x00\xF1\x53\x65", 4), 0);

    for (const std::size_t cut : {std::size_t{0}, std::size_t{16}, record.size() - 1}) {
        EXPECT_FALSE(ParseRawRecord(view.first(cut))) << cut;
    }
    std::string badDirection = record;
    badDirection[kRawHeaderSize] = 3;
    EXPECT_FALSE(ParseRawRecord(std::span(
        reinterpret_cast<const std::uint8_t*>(badDirection.data()), badDirection.size())));
}

TEST(RawRecordTest, NotesInForceKeepTheLatestValuePerKey) {
    recording::CaptureNote inForce = {{"model", "VK100"}, {"mode", "0"}};
    MergeNote(inForce, {{"mode", "2"}, {"gap", "1.5"}, {"angle-unit", "1"}});
    EXPECT_EQ(inForce,
              (recording::CaptureNote{{"model", "VK100"}, {"mode", "2"}, {"angle-unit", "1"}}));
}

} // namespace
} // namespace orvanta::publish
