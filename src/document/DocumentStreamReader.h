// Reads a document's bytes as they arrive (a download) into a line buffer of its own, split into
// lines piece by piece so that the file is never held whole besides its lines. An encrypted file,
// known by its signature, is kept whole and decrypted at the end with the passphrase the caller
// asks for. The buffer becomes a document's only when the caller adopts it after Finish.
#pragma once

#include "document/BackgroundSplitter.h"
#include "document/DocumentReader.h"
#include "document/LineSplitter.h"
#include "platform/Utf8.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korv {

class LineBuffer;

class DocumentStreamReader {
public:
    // `name` names the file in messages; `maxBytes` 0: what this machine's memory can hold.
    explicit DocumentStreamReader(std::string name, uint64_t maxBytes = 0);
    ~DocumentStreamReader();
    DocumentStreamReader(const DocumentStreamReader&) = delete;
    DocumentStreamReader& operator=(const DocumentStreamReader&) = delete;

    // Takes the next bytes. False, with the reason in Failure(), when they cannot be held (too
    // large, out of memory); every later call fails too.
    bool Feed(const char* data, size_t size);
    // Where the next bytes may be received to spare Feed a copy (Feed is then called with this
    // pointer); empty while the reader has no such room (the caller receives into its own).
    std::pair<char*, size_t> ReceiveSpace() {
        return m_mode == Mode::Plain && m_background ? m_background->Space() : std::pair<char*, size_t>();
    }
    // Ends the text: the open last line, or the decryption of an encrypted file. False with the
    // reason in `result`.
    bool Finish(const DocumentReadOptions& options, DocumentReadResult& result);
    // The lines read, after a successful Finish; the reader is spent.
    std::unique_ptr<LineBuffer> TakeBuffer();

    const std::string& Failure() const { return m_failure; }
    uint64_t BytesFed() const { return m_total; }

private:
    enum class Mode { Deciding, Plain, Encrypted, Failed };
    bool FeedPlain(const char* data, size_t size);
    bool Refuse(DocumentReadResult::Status status, std::string text);
    bool RefuseSplit();

    std::string m_name;
    uint64_t m_limit;
    Mode m_mode = Mode::Deciding;
    uint64_t m_total = 0;
    // While deciding: the first bytes, too few to tell the signature; encrypted: all of them.
    std::string m_held;
    std::unique_ptr<LineBuffer> m_buffer;
    LineSplitter m_splitter;
    Utf8Validator m_utf8;
    DocumentReadResult::Status m_failStatus = DocumentReadResult::Ok;
    std::string m_failure;
    // Past the first bytes of a plain text, the split runs on a thread of its own while the
    // next bytes arrive; declared last, so that it stops before what it uses goes.
    static constexpr uint64_t kBackgroundAfter = uint64_t(2) << 20;
    bool m_backgroundTried = false;
    std::unique_ptr<BackgroundSplitter> m_background;
};

} // namespace korv
