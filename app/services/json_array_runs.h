#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// Cuts the text of one JSON array, fed in pieces, into runs of whole elements ("e1,e2,...",
// which "[" and "]" around make a JSON array of its own), so the runs can be parsed side by
// side. Only what lies
// between the elements is checked here (the outer brackets, the commas, whitespace, no
// empty element); each element is left to the parser of its run, so the text is a valid
// array exactly when every run is.
class JsonArrayRuns {
public:
    // A run is cut at the first element boundary once it holds `runBytes` bytes.
    explicit JsonArrayRuns(qsizetype runBytes);

    // Room for `size` more bytes of text after what is held; write into it and then say
    // how many were written with commit(), which appends the runs completed to `runs`:
    // views of the text held, valid until the next call of room().
    char* room(qsizetype size);
    void commit(qsizetype written, std::vector<QByteArrayView>& runs);
    // Whether the text, now ended, was one array at its outer level (its last run was given
    // where the array closed). Once the text is known not to be, no more runs are given and
    // failed() is true.
    [[nodiscard]] bool finish() const;
    [[nodiscard]] bool failed() const { return stage_ == Stage::Failed; }

private:
    enum class Stage { BeforeArray, InArray, AfterArray, Failed };

    void scan(std::vector<QByteArrayView>& runs);
    qsizetype skipInElement(const char* text, qsizetype at, qsizetype size);
    void cut(qsizetype end, std::vector<QByteArrayView>& runs);

    qsizetype runBytes_;
    QByteArray text_;         // from the start of the current run to the last byte fed
    qsizetype held_ = 0;      // bytes of text in text_ (room() adds unwritten ones)
    qsizetype scanned_ = 0;   // in text_
    qsizetype runStart_ = 0;  // in text_
    Stage stage_ = Stage::BeforeArray;
    int depth_ = 0;  // inside the outer array
    bool inString_ = false;
    bool elementSeen_ = false;     // a byte of the current element, not whitespace
    bool commaSeen_ = false;       // so the array is not empty
    qsizetype bytewiseUntil_ = 0;  // in text_: a backslash lies before it, see skipInElement
};
