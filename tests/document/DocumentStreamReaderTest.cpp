// A document read as its bytes arrive: whatever the pieces, the lines, file type and encoding
// are those of the whole text read at once; an encrypted file is recognised even when its
// signature comes a byte at a time; a text too large to hold stops the reading.
#include "document/DocumentStreamReader.h"
#include "document/EncryptedFile.h"
#include "document/LineBuffer.h"
#include "document/LineSplitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korv {
namespace {

std::vector<std::pair<std::string, int>> Lines(const LineBuffer& buffer) {
    std::vector<std::pair<std::string, int>> lines;
    for (int i = 0; i < buffer.LineCount(); ++i)
        lines.emplace_back(std::string(buffer.LineText(i)), buffer.LineEndKind(i));
    return lines;
}

bool FeedInPieces(DocumentStreamReader& reader, const std::string& text, size_t piece) {
    for (size_t at = 0; at < text.size(); at += piece) {
        if (!reader.Feed(text.data() + at, std::min(piece, text.size() - at)))
            return false;
    }
    return true;
}

TEST(DocumentStreamReaderTest, ReadsAsTheWholeTextReadsWhateverThePieces) {
    const std::string signature(kEncryptedSignature);
    const struct {
        const char* name;
        std::string text;
        bool validUtf8;
    } cases[] = {
        {"unix", "int a;\nint b;\n\nend", true},
        {"dos", "one\r\ntwo\r\n", true},
        {"mixed", "a\nb\r\nc\rd\n", true},
        {"utf-8 cut in two", "caf\xC3\xA9\n", true},
        {"utf-8 cut short", "caf\xC3", false},
        {"empty", "", true},
        {"shorter than the signature", signature.substr(0, 9), true},
        {"the signature's start, then text", signature.substr(0, 20) + "\nplain\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineBuffer whole;
        const int fileType = SplitIntoLines(whole, c.text.data(), c.text.size());
        for (const size_t piece : {size_t(1), size_t(2), size_t(5), size_t(31), size_t(4096)}) {
            DocumentStreamReader reader("//site/f.c");
            ASSERT_TRUE(FeedInPieces(reader, c.text, piece));
            DocumentReadResult result;
            ASSERT_TRUE(reader.Finish(DocumentReadOptions(), result)) << result.message;
            EXPECT_EQ(result.status, DocumentReadResult::Ok);
            EXPECT_EQ(result.fileType, fileType) << "pieces of " << piece;
            EXPECT_EQ(result.validUtf8, c.validUtf8) << "pieces of " << piece;
            EXPECT_EQ(result.bytes, c.text.size());
            EXPECT_FALSE(result.encrypted);
            const std::unique_ptr<LineBuffer> buffer = reader.TakeBuffer();
            ASSERT_TRUE(buffer);
            EXPECT_EQ(Lines(*buffer), Lines(whole)) << "pieces of " << piece;
        }
    }
}

TEST(DocumentStreamReaderTest, AnEncryptedFileIsDecryptedAtTheEnd) {
    const std::string file = EncryptDocumentText("secret\nlines\n", "pass");
    for (const bool give : {true, false}) {
        SCOPED_TRACE(give ? "passphrase given" : "cancelled");
        DocumentStreamReader reader("//site/f.c");
        ASSERT_TRUE(FeedInPieces(reader, file, 1));
        DocumentReadOptions options;
        int asked = 0;
        options.askPassphrase = [&](std::string& passphrase) {
            ++asked;
            passphrase = "pass";
            return give;
        };
        DocumentReadResult result;
        ASSERT_TRUE(reader.Finish(options, result)) << result.message;
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(result.encrypted);
        EXPECT_EQ(result.decrypted, give);
        EXPECT_EQ(result.keepFile, !give);
        const std::unique_ptr<LineBuffer> buffer = reader.TakeBuffer();
        if (give) {
            EXPECT_EQ(result.passphrase, "pass");
            EXPECT_EQ(Lines(*buffer),
                      (std::vector<std::pair<std::string, int>>{
                          {"secret", kLineEndUnix}, {"lines", kLineEndUnix}, {"", kLineEndNone}}));
        } else {
            // Shown as it is on the server: the signature's text starts the first line.
            ASSERT_GT(buffer->LineCount(), 0);
            EXPECT_EQ(buffer->LineText(0).substr(0, 9), "Korvanel-");
        }
    }
}

TEST(DocumentStreamReaderTest, ATextTooLargeStopsTheReading) {
    DocumentStreamReader reader("//site/big.c", 100);
    EXPECT_TRUE(reader.Feed(std::string(60, 'a').append("\n").data(), 61));
    EXPECT_FALSE(reader.Feed(std::string(60, 'b').data(), 60));
    EXPECT_NE(reader.Failure().find("\"//site/big.c\" is too large to open"), std::string::npos)
        << reader.Failure();
    // Nothing more is taken, and the end says why.
    EXPECT_FALSE(reader.Feed("c", 1));
    DocumentReadResult result;
    EXPECT_FALSE(reader.Finish(DocumentReadOptions(), result));
    EXPECT_EQ(result.status, DocumentReadResult::TooLarge);
    EXPECT_EQ(result.message, reader.Failure());
}

// A text of several megabytes is split on a thread of its own as it arrives: the lines, file
// type and encoding are still those of the whole text read at once, whatever falls on the
// boundaries of the thread's buffers; a refusal or a reader dropped halfway stops the thread.
// As a download does when the reader offers room: each piece is received straight into it (at
// most `piece` bytes, less where the room is smaller), else fed from the caller's own memory.
bool FeedIntoItsSpace(DocumentStreamReader& reader, const std::string& text, size_t piece, int& direct) {
    for (size_t at = 0; at < text.size();) {
        const auto [room, roomSize] = reader.ReceiveSpace();
        const size_t n = std::min({piece, text.size() - at, room ? roomSize : piece});
        const char* from = text.data() + at;
        if (room) {
            std::copy(from, from + n, room);
            from = room;
            ++direct;
        }
        if (!reader.Feed(from, n))
            return false;
        at += n;
    }
    return true;
}

TEST(DocumentStreamReaderTest, ALargeTextSplitWhileItArrivesReadsAsTheWholeText) {
    std::string text;
    for (int i = 0; text.size() < (size_t(7) << 20); ++i)
        text += "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 50), 'x') + "\n";
    // A DOS line, a lone CR and a two-byte character across the 1 MiB buffer boundaries.
    text.replace((size_t(3) << 20) - 1, 2, "\r\n");
    text.replace((size_t(4) << 20) - 1, 1, "\r");
    text.replace((size_t(5) << 20) - 1, 2, "\xC3\xA9");
    text += "no final end";
    const struct {
        const char* name;
        std::string text;
        bool validUtf8;
    } cases[] = {
        {"mixed line ends", text, true},
        {"a bad byte late", text + "\xFF\n", false},
    };
    for (const auto& c : cases)
        for (const bool intoSpace : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(intoSpace ? "received into the reader's room" : "fed from the caller's memory");
            LineBuffer whole;
            const int fileType = SplitIntoLines(whole, c.text.data(), c.text.size());
            DocumentStreamReader reader("//site/big.c");
            int direct = 0;
            if (intoSpace) {
                ASSERT_TRUE(FeedIntoItsSpace(reader, c.text, 100003, direct));
                // Past the first 2 MB the thread's buffers take the bytes.
                EXPECT_GT(direct, 40);
            } else
                ASSERT_TRUE(FeedInPieces(reader, c.text, (size_t(256) << 10) + 7));
            DocumentReadResult result;
            ASSERT_TRUE(reader.Finish(DocumentReadOptions(), result)) << result.message;
            EXPECT_EQ(result.fileType, fileType);
            EXPECT_EQ(result.validUtf8, c.validUtf8);
            EXPECT_EQ(result.bytes, c.text.size());
            const std::unique_ptr<LineBuffer> buffer = reader.TakeBuffer();
            ASSERT_TRUE(buffer);
            buffer->CheckInvariants();
            EXPECT_EQ(Lines(*buffer), Lines(whole));
        }
    {
        // Too large, found while the thread splits.
        DocumentStreamReader reader("//site/big.c", size_t(5) << 20);
        EXPECT_FALSE(FeedInPieces(reader, text, size_t(256) << 10));
        DocumentReadResult result;
        EXPECT_FALSE(reader.Finish(DocumentReadOptions(), result));
        EXPECT_EQ(result.status, DocumentReadResult::TooLarge);
    }
    {
        // Dropped halfway, as a broken transfer leaves it.
        DocumentStreamReader reader("//site/big.c");
        ASSERT_TRUE(FeedInPieces(reader, text.substr(0, size_t(6) << 20), size_t(256) << 10));
    }
}

} // namespace
} // namespace korv
