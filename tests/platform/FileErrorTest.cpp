/*
 * Tests how platform file errors map system codes to German messages, how the error-box text gets
 * its full stop, and how FailingFileSystem injects failures. FailingFileSystem wraps the host file
 * system. It can fail reads after a set number of bytes or fail every open with a code, and heal
 * clears both. The fixture reads real files from a temporary folder through that wrapper.
 */
#include "platform/FileError.h"

#include "FailingFileSystem.h"
#include "FileErrorOf.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(FileError, CarriesCodeAndGermanText) {
    using platform::SystemCode;
    const std::pair<SystemCode, const char*> cases[] = {
        {SystemCode::FileNotFound, "Datei nicht gefunden"},
        {SystemCode::PathNotFound, "Ungültiger Dateiname"},
        {SystemCode::TooManyOpenFiles, "Zu viele geöffnete Dateien"},
        {SystemCode::AccessDenied, "Dateizugriff verweigert"},
        {SystemCode::SharingViolation, "E/A-Fehler 32"},
        {SystemCode::None, "E/A-Fehler 0"},
        {SystemCode::IoDevice, "E/A-Fehler 1117"},
        {platform::systemCode(-1), "E/A-Fehler -1"}, // a code the program has no name for
    };
    // For each code, errorText and a FileError built from it give the same text. The error keeps
    // the code it was given.
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(platform::errorText(code), text);
        const platform::FileError error(code);
        EXPECT_EQ(error.code(), code);
        EXPECT_STREQ(error.what(), text);
    }
    EXPECT_EQ(platform::cannotOpenText("Quendal.rtf"),
              "Datei Quendal.rtf kann nicht geöffnet werden");
}

TEST(FileError, ErrorBoxAppendsAFullStopUnlessTheLastByteIsDotOrBelow) {
    // "x " and "x-" stay as they are because their last bytes sort below '.'. "x/" and a trailing
    // UTF-8 byte sort above it and gain a full stop.
    const std::pair<const char*, const char*> cases[] = {
        {"Datei nicht gefunden", "Datei nicht gefunden."},
        {"E/A-Fehler 32", "E/A-Fehler 32."},
        {"Zu viele geöffnete Dateien", "Zu viele geöffnete Dateien."},
        {"Schluss.", "Schluss."},
        {"", ""},
        {"x ", "x "},    // blank sorts below "."
        {"x-", "x-"},    // "-" too
        {"x/", "x/."},   // "/" sorts above "."
        {"Maß", "Maß."}, // a byte of UTF-8 sorts above "."
        {"Ende!", "Ende!"},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(platform::errorBoxText(message), shown) << '"' << message << '"';
}

class FailingFileSystemTest : public testing::Test {
protected:
    TempDir dir;
    platform::FailingFileSystem fs{platform::makeHostFileSystem()};

    std::string readAll(platform::ByteReader& reader) {
        std::string text;
        // A three-byte buffer makes each read deliver at most three bytes. A read that returns
        // zero ends the loop.
        std::array<char, 3> buffer{};
        while (const std::size_t got = reader.read(buffer))
            text.append(buffer.data(), got);
        return text;
    }
};

TEST_F(FailingFileSystemTest, ReaderFailsAfterTheGivenBytes) {
    const std::string file = dir.write("page.htm", "abcdefgh").string();
    // With five bytes allowed, the reads return "abc" and then "de", and the next read throws. So
    // the file's "fgh" is never seen.
    fs.failReadsAfter(5, platform::SystemCode::ReadFault);
    auto reader = fs.openForReading(file);
    std::string text;
    std::array<char, 3> buffer{};
    try {
        for (;;) {
            const std::size_t got = reader->read(buffer);
            // Reaching the end of the file before the injected failure fails the test.
            ASSERT_NE(got, 0u) << "reached the end instead of failing";
            text.append(buffer.data(), got);
        }
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.code(), platform::SystemCode::ReadFault);
        EXPECT_STREQ(error.what(), "E/A-Fehler 30");
    }
    EXPECT_EQ(text, "abcde");
}

TEST_F(FailingFileSystemTest, ShortFileEndsNormallyAndHealingRestoresReads) {
    const std::string file = dir.write("page.htm", "abc").string();
    // The limit lies past the three-byte file, so reading ends without an error.
    fs.failReadsAfter(10, platform::SystemCode::ReadFault);
    EXPECT_EQ(readAll(*fs.openForReading(file)), "abc");

    fs.failOpensWith(platform::SystemCode::AccessDenied);
    try {
        (void)fs.openForReading(file);
        ADD_FAILURE() << "open did not fail";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.code(), platform::SystemCode::AccessDenied);
    }
    fs.heal();
    EXPECT_EQ(readAll(*fs.openForReading(file)), "abc");
    // The failed open counts too: one before the failure, the failed one, and one after heal.
    EXPECT_EQ(fs.openCount(), 3);
}

} // namespace
