/*
 * Tests the encrypted document format, and how a document opens, saves and autosaves such files. A
 * file is the 31-byte signature, then a decimal length field ended by a zero byte, then a payload
 * that PasswordCipher makes from the text and the passphrase. ParseEncryptedHeader checks the
 * length field against the bytes that follow it, and DecryptDocumentPayload turns the payload back
 * into text. The fixture tests drive a document through scripted passphrase and recovery answers,
 * then check both the text shown and the bytes left on disk.
 */
#include "document/EncryptedFile.h"
#include "document/DocumentFixture.h"
#include "platform/PasswordCipher.h"

namespace korv {
namespace {

using test::DocumentFixture;
using test::ReadBytes;
using test::WriteBytes;

// The signature bytes. The explicit length keeps the final zero byte, which the plain C-string
// constructor would stop before, so the constant is 31 bytes long.
const std::string kMagic("Korvanel-encrypted-01-124A991B\0", 31);

// The file for a payload with a given length field.
std::string Encrypted(const std::string& lengthField, const std::string& payload) {
    // Example: Encrypted("3", "abc") is the signature, then "3", a zero byte and "abc", 35 bytes
    // in all.
    return kMagic + lengthField + std::string(1, '\0') + payload;
}

TEST(EncryptedFileTest, LayoutAndRoundTrip) {
    const std::string file = EncryptDocumentText("", "pass");
    // Even an empty text gives a 10-byte payload, and its length field is "10" plus the zero byte:
    // 31 + 3 + 10 = 44 bytes.
    ASSERT_EQ(file.size(), 31u + 3u + 10u);
    EXPECT_EQ(file.substr(0, 31), kMagic);
    EXPECT_EQ(file.substr(31, 3), std::string("10\0", 3));

    const std::string text("line\r\nwith \0 zero", 17);
    const std::string a = EncryptDocumentText(text, "pass");
    const std::string b = EncryptDocumentText(text, "pass");
    EXPECT_NE(a, b); // fresh salt each time
    for (const std::string& made : {a, b}) {
        const EncryptedHeader header = ParseEncryptedHeader(made.data(), made.size());
        ASSERT_EQ(header.status, EncryptedHeader::Ok);
        // The declared length is the payload size, which is 10 bytes more than the text: 17 + 10 =
        // 27.
        EXPECT_EQ(header.declared, 27);
        EXPECT_EQ(DecryptDocumentPayload(made.data() + header.payloadOffset, header.available, "pass"), text);
        // The payload is PasswordCipher's stored form keyed with the passphrase.
        EXPECT_EQ(PasswordCipher("pass").Decipher(made.substr(header.payloadOffset)), text);
    }
    // A payload shorter than those 10 bytes decrypts to empty text instead of failing.
    EXPECT_EQ(DecryptDocumentPayload("123456789", 9, "pass"), "");
}

// Flipping the low bit of any one byte, the final zero byte included, must break the match, and a
// buffer one byte short must not match either.
TEST(EncryptedFileTest, TheSignatureMustMatchInEveryByte) {
    EXPECT_TRUE(HasEncryptedSignature(kMagic.data(), kMagic.size()));
    EXPECT_FALSE(HasEncryptedSignature(kMagic.data(), 30));
    for (size_t i = 0; i < kMagic.size(); ++i) {
        std::string changed = kMagic;
        changed[i] = static_cast<char>(changed[i] ^ 1);
        EXPECT_FALSE(HasEncryptedSignature(changed.data(), changed.size())) << i;
    }
}

TEST(EncryptedFileTest, LengthFieldsAreReadStrictly) {
    struct Case {
        std::string file;
        EncryptedHeader::Status status;
    };
    // Twelve nines still parse as a number and only disagree with the 3 bytes present, so that
    // case is Mismatch. Forty nines, a sign, letters, an empty field and a field with no zero byte
    // after it are all BadLength.
    const std::vector<Case> cases = {
        {Encrypted("3", "abc"), EncryptedHeader::Ok},
        {Encrypted("4", "abc"), EncryptedHeader::Mismatch},
        {Encrypted("999999999999", "abc"), EncryptedHeader::Mismatch},
        {Encrypted("-5", "abcde"), EncryptedHeader::BadLength},
        {Encrypted("x", "abc"), EncryptedHeader::BadLength},
        {Encrypted("", "abc"), EncryptedHeader::BadLength},
        {Encrypted("12ab", "abc"), EncryptedHeader::BadLength},
        {kMagic + "12", EncryptedHeader::BadLength},
        {kMagic, EncryptedHeader::BadLength},
        {Encrypted(std::string(40, '9'), ""), EncryptedHeader::BadLength},
    };
    // The message shows the file from the length field onward, so a failing case can be told apart
    // from the others.
    for (const Case& c : cases)
        EXPECT_EQ(ParseEncryptedHeader(c.file.data(), c.file.size()).status, c.status) << c.file.substr(31);
}

TEST_F(DocumentFixture, AnEncryptedDocumentSavesAndOpensWithItsPassphrase) {
    prefs.EditValues().backup = false;
    const std::string path = folder.File("secret.txt");
    WriteBytes(path, "top\nsecret\n");
    auto doc = Open(path);
    ASSERT_TRUE(doc);
    doc->SetPassphrase("open sesame");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    const std::string onDisk = ReadBytes(path);
    EXPECT_EQ(onDisk.substr(0, 31), kMagic);
    // The plain words must not appear anywhere in the saved bytes.
    EXPECT_EQ(onDisk.find("secret"), std::string::npos);

    // An autosave file of an encrypted document is encrypted too.
    doc->InsertText({0, 0}, "very ");
    ASSERT_TRUE(doc->AutosaveNow());
    // The autosave name frames the file's name with '#'.
    EXPECT_EQ(ReadBytes(folder.File("#secret.txt#")).substr(0, 31), kMagic);

    questions.ScriptPassphrase("open sesame");
    // The autosave file written above is still present when the document opens again, so a
    // recovery answer is scripted along with the passphrase: Cancel here, DeleteIt for the open
    // further down.
    questions.ScriptRecovery(RecoveryAnswer::Cancel);
    auto again = Open(path);
    ASSERT_TRUE(again);
    // The passphrase is asked exactly once, and for this path.
    EXPECT_EQ(questions.decryptionPaths, std::vector<std::string>{path});
    EXPECT_EQ(Text(*again), "top\nsecret\n");
    // The decrypted document reports file type 0, keeps the passphrase for later saves, and is
    // editable.
    EXPECT_EQ(again->FileType(), 0);
    EXPECT_EQ(again->Passphrase(), "open sesame");
    EXPECT_FALSE(again->IsReadOnly());
    // Later saves encrypt with the same passphrase.
    again->InsertText({0, 0}, "so ");
    ASSERT_TRUE(again->OnSaveDocument(path));
    questions.ScriptPassphrase("open sesame");
    questions.ScriptRecovery(RecoveryAnswer::DeleteIt);
    EXPECT_EQ(Text(*Open(path)), "so top\nsecret\n");

    // An empty passphrase saves plain text again.
    again->SetPassphrase("");
    ASSERT_TRUE(again->OnSaveDocument(path));
    // With no passphrase, the file holds just the text.
    EXPECT_EQ(ReadBytes(path), "so top\nsecret\n");
}

TEST_F(DocumentFixture, AWrongOrCancelledPassphraseNeverTouchesTheFile) {
    const std::string path = folder.File("secret.txt");
    const std::string file = EncryptDocumentText("the text", "right");
    WriteBytes(path, file);

    questions.ScriptPassphrase("wrong");
    auto garbled = Open(path);
    ASSERT_TRUE(garbled);
    // A wrong passphrase is not detected. The payload still decrypts, to other text of the same
    // 8-byte length, and the document counts as unmodified.
    EXPECT_NE(Text(*garbled), "the text");
    EXPECT_EQ(Text(*garbled).size(), 8u);
    EXPECT_FALSE(garbled->IsModified());
    EXPECT_EQ(ReadBytes(path), file);

    // Cancelled: the file's own bytes are shown, read-only, and the passphrase stays empty.
    questions.ScriptCancelPassphrase();
    auto raw = Open(path);
    ASSERT_TRUE(raw);
    // The text is the whole file, signature and header included.
    EXPECT_EQ(Text(*raw), file);
    EXPECT_TRUE(raw->ShowsUndecryptedFile());
    EXPECT_TRUE(raw->IsReadOnly());
    EXPECT_EQ(raw->Passphrase(), "");
    raw->InsertText({0, 0}, "x");
    // The insertion is refused because the document is read-only.
    EXPECT_EQ(Text(*raw), file);
    // Saving it anyway writes the same bytes back.
    ASSERT_TRUE(raw->OnSaveDocument(path));
    EXPECT_EQ(ReadBytes(path), file);
    // The user may take the bytes as they are.
    ASSERT_TRUE(raw->ToggleReadOnly());
    EXPECT_FALSE(raw->IsReadOnly());
    // None of these steps shows a message.
    EXPECT_TRUE(Texts().empty());
}

TEST_F(DocumentFixture, DamagedEncryptedFilesGiveAClearResult) {
    const std::string path = folder.File("damaged.txt");
    // The payload for "the text" is 10 + 8 = 18 bytes, which is the count the warning below
    // quotes.
    const std::string payload = EncryptDocumentPayload("the text", "key");

    // Longer than the file: what is there is decrypted, with a warning.
    WriteBytes(path, Encrypted("100", payload));
    questions.ScriptPassphrase("key");
    auto truncated = Open(path);
    ASSERT_TRUE(truncated);
    EXPECT_EQ(Text(*truncated), "the text");
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "\"" + path +
                              "\" is damaged: its header gives 100 bytes of encrypted text, but 18 bytes "
                              "follow it.\nWhat could be read has been decrypted.");

    // A length below 10 gives an empty document.
    prompter.Clear();
    // A declared length of 5, with 5 bytes present, is below the 10-byte minimum, so the document
    // opens empty and no warning is shown.
    WriteBytes(path, Encrypted("5", payload.substr(0, 5)));
    questions.ScriptPassphrase("key");
    auto empty = Open(path);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Buffer().LineCount(), 0);
    EXPECT_TRUE(Texts().empty());

    // Negative or not a number: not decrypted, shown as it is, no passphrase asked.
    for (const std::string field : {"-18", "eighteen"}) {
        prompter.Clear();
        const std::string file = Encrypted(field, payload);
        WriteBytes(path, file);
        const size_t asked = questions.decryptionPaths.size();
        auto shown = Open(path);
        ASSERT_TRUE(shown);
        // No passphrase was asked: the count of asked paths is unchanged.
        EXPECT_EQ(questions.decryptionPaths.size(), asked);
        EXPECT_EQ(Text(*shown), file);
        EXPECT_TRUE(shown->IsReadOnly());
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0], "\"" + path +
                                  "\" is marked as encrypted by Korvanel, but the length in its header is "
                                  "damaged, so it cannot be decrypted.\nIt is shown as it is on disk.");
        // The file on disk is left byte for byte as written.
        EXPECT_EQ(ReadBytes(path), file);
    }
}

} // namespace
} // namespace korv
