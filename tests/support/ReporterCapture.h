#pragma once

#include <string>
#include <vector>

// Collects the lines the reporter writes while it lives, and restores the
// reporter's defaults (threshold, boxes, last error) when it goes, so that
// tests cannot leak reporter state into each other.
class ReporterCapture {
public:
    ReporterCapture();
    ~ReporterCapture();
    ReporterCapture(const ReporterCapture&) = delete;
    ReporterCapture& operator=(const ReporterCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    std::string all() const;
    bool contains(const std::string& text) const;
    void clear() { lines_.clear(); }

private:
    static void sink(const char* line, void* user);
    std::vector<std::string> lines_;
};
