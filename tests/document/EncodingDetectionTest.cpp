// A document's encoding comes from its bytes as they are read: valid UTF-8 (ASCII included) is
// UTF-8, anything else Windows-1252, and new documents are UTF-8; whatever it is read as, and
// however it is switched, every byte of the file comes back when it is saved.
#include "TestFolder.h"
#include "document/CTextDoc.h"
#include "settings/Preferences.h"

#include <gtest/gtest.h>

#include <random>

namespace korv {
namespace {

using test::DocumentTestFolder;
using test::ReadBytes;
using test::WriteBytes;

class EncodingDetectionTest : public ::testing::Test {
protected:
    void SetUp() override { m_doc.SetEnvironment({&m_prefs, nullptr, nullptr}); }
    TextEncoding Read(const std::string& bytes) {
        const std::string path = m_folder.File("in.txt");
        WriteBytes(path, bytes);
        std::string error;
        EXPECT_TRUE(m_doc.LoadFile(path, &error)) << error;
        return m_doc.Encoding();
    }
    CPreferences m_prefs;
    CTextDoc m_doc;
    DocumentTestFolder m_folder;
};

TEST_F(EncodingDetectionTest, TheBytesDecide) {
    EXPECT_EQ(Read(""), TextEncoding::Utf8);
    EXPECT_EQ(Read("int main() {}\n"), TextEncoding::Utf8);
    EXPECT_EQ(Read("// Gr\xc3\xbc\xc3\x9f"
                   "e \xe6\x97\xa5\xf0\x9f\x99\x82\n"),
              TextEncoding::Utf8);
    EXPECT_EQ(Read("caf\xe9\n"), TextEncoding::Cp1252);
    EXPECT_EQ(Read("ok \xe6\x97"), TextEncoding::Cp1252); // cut off at the end
    // A character across the reader's 256 KiB pieces is still read as one.
    std::string big(256 * 1024 - 1, 'a');
    big += "\xe6\x97\xa5\n";
    EXPECT_EQ(Read(big), TextEncoding::Utf8);
    big[100] = '\xff';
    EXPECT_EQ(Read(big), TextEncoding::Cp1252);
    // A new document is UTF-8.
    m_doc.OnNewDocument();
    EXPECT_EQ(m_doc.Encoding(), TextEncoding::Utf8);
}

TEST_F(EncodingDetectionTest, AReloadKeepsTheEncodingTheUserChose) {
    // Valid UTF-8 switched to Windows-1252 stays so through a reload, also after the file
    // changed on disk; opening a file detects afresh; without a choice a reload detects again.
    const std::string path = m_folder.File("in.txt");
    EXPECT_EQ(Read("caf\xc3\xa9\n"), TextEncoding::Utf8);
    m_doc.SetEncoding(TextEncoding::Cp1252);
    ASSERT_TRUE(m_doc.Reload());
    EXPECT_EQ(m_doc.Encoding(), TextEncoding::Cp1252);
    WriteBytes(path, "\xe6\x97\xa5\n");
    ASSERT_TRUE(m_doc.Reload());
    EXPECT_EQ(m_doc.Encoding(), TextEncoding::Cp1252);
    // A file that is not valid UTF-8, switched to UTF-8, alike.
    EXPECT_EQ(Read("caf\xe9\n"), TextEncoding::Cp1252);
    ASSERT_TRUE(m_doc.Reload());
    EXPECT_EQ(m_doc.Encoding(), TextEncoding::Cp1252);
    m_doc.SetEncoding(TextEncoding::Utf8);
    ASSERT_TRUE(m_doc.Reload());
    EXPECT_EQ(m_doc.Encoding(), TextEncoding::Utf8);
    EXPECT_EQ(m_doc.Buffer().LineText(0), "caf\xe9");
    // A new document, then a file opened into it: detected again.
    m_doc.OnNewDocument();
    EXPECT_EQ(Read("caf\xe9\n"), TextEncoding::Cp1252);
}

TEST_F(EncodingDetectionTest, RandomBytesComeBackByteForByteInEitherEncoding) {
    std::mt19937 rng(2026);
    for (int round = 0; round < 4; ++round) {
        std::string bytes(20000 + rng() % 5000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng() % 256);
        if (round == 3) // valid UTF-8 throughout
            for (char& c : bytes)
                c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
        const TextEncoding read = Read(bytes);
        EXPECT_EQ(read, round == 3 ? TextEncoding::Utf8 : TextEncoding::Cp1252);
        const std::string out = m_folder.File("out.txt");
        ASSERT_TRUE(m_doc.OnSaveDocument(out));
        EXPECT_EQ(ReadBytes(out), bytes) << "round " << round;
        m_doc.SetEncoding(read == TextEncoding::Utf8 ? TextEncoding::Cp1252 : TextEncoding::Utf8);
        ASSERT_TRUE(m_doc.OnSaveDocument(out));
        EXPECT_EQ(ReadBytes(out), bytes) << "round " << round << " switched";
    }
}

} // namespace
} // namespace korv
