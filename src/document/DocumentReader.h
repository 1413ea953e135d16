// Reads a document file into a line buffer: in large pieces split as they arrive, so the file is
// never held twice; an encrypted file is recognised by its signature and decrypted with the
// passphrase the caller asks for. Every failure comes back as a status with a message.
#pragma once

#include "document/LineEnd.h"

#include <cstdint>
#include <functional>
#include <string>

namespace korv {

class CTextDoc;
class LineBuffer;

struct DocumentReadOptions {
    // The largest file accepted; 0: what this machine's free memory can hold.
    uint64_t maxBytes = 0;
    // Asks for the passphrase of an encrypted file; false (or no function) leaves it undecrypted.
    std::function<bool(std::string& passphrase)> askPassphrase;
};

struct DocumentReadResult {
    enum Status {
        Ok,
        NotFound,
        IsFolder,
        NotRegular,  // a device, pipe or socket
        Unreadable,  // cannot be opened, or a read failed (the buffer keeps what was read)
        TooLarge,    // larger than the memory can hold; nothing read
        OutOfMemory, // the buffer could not take a line (the buffer keeps what was read)
    };
    Status status = Unreadable;
    // For the user, when the status is not Ok.
    std::string message;
    LineEndKind fileType = kLineEndDos;
    int64_t modTimeNs = 0; // 0 when unknown
    uint64_t bytes = 0;    // bytes read from the file
    bool validUtf8 = true; // the text read is valid UTF-8 (ASCII included)
    // The file began with the encrypted signature...
    bool encrypted = false;
    // ... and was decrypted with `passphrase`. Otherwise its bytes were loaded as they are (the
    // user cancelled, or its header is damaged) and the document must not be saved over it
    // without the user's say: `keepFile` is set.
    bool decrypted = false;
    bool keepFile = false;
    std::string passphrase;
    // Something the user should know although the file was read (a damaged encrypted file).
    std::string warning;
};

bool ReadDocumentFile(const std::string& path, LineBuffer& buffer, const DocumentReadOptions& options,
                      DocumentReadResult& result);

// The same for bytes already in memory (a file downloaded from a server), `name` naming it in
// messages.
bool ReadDocumentBytes(const std::string& name, const std::string& bytes, LineBuffer& buffer,
                       const DocumentReadOptions& options, DocumentReadResult& result);

// What this machine can hold: a file costs about 1.5 times its size in memory.
uint64_t LargestReadableFile();

// Loads a file into a document without any question but the passphrase of an encrypted file: no
// create prompt, no autosave recovery, no file history. Sets the path, the file type and the
// language. The command-line export and other one-shot users call it. False, with the reason in
// `error`, when the file could not be read.
bool OpenDocumentFile(CTextDoc& doc, const std::string& path, std::string* error);

} // namespace korv
