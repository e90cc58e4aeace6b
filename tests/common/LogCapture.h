#pragma once
// Installs a capturing log sink for the lifetime of a test and removes it afterwards.

#include <memory>

#include "platform/Debug.h"

class ScopedLogCapture {
public:
    ScopedLogCapture() : sink_(std::make_shared<CaptureLogSink>()) { Debug::AddSink(sink_); }
    ~ScopedLogCapture() { Debug::RemoveSink(sink_); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    CaptureLogSink& operator*() const { return *sink_; }
    CaptureLogSink* operator->() const { return sink_.get(); }

private:
    std::shared_ptr<CaptureLogSink> sink_;
};
