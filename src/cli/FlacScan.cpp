#include "cli/FlacScan.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace vx9::cli
{
namespace
{
/** The decoder's report as it comes: a fault counts only once a frame follows it, since a
    stream cut inside its last frame ends with a lost sync and nothing after it. */
struct ScanState
{
    FlacScan result;
    FLAC__StreamDecoderErrorStatus pending {};
    bool hasPending = false;
};

juce::String describe (FLAC__StreamDecoderErrorStatus status)
{
    switch (status)
    {
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return "a frame fails its CRC check";
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return "the frames lose their sync (damaged data)";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return "a frame has a damaged header";
        default: break;
    }
    return "the stream is damaged";
}

FLAC__StreamDecoderWriteStatus onFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                        const FLAC__int32* const[], void* context)
{
    auto& state = *static_cast<ScanState*> (context);
    if (state.hasPending)
    {
        // The decoder gives a frame that fails its check as silence, and goes on after garbage:
        // either way the audio is not what was recorded.
        state.result.fault = describe (state.pending);
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    state.result.samples += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* context)
{
    auto& state = *static_cast<ScanState*> (context);
    if (! state.hasPending)
    {
        state.pending = status;
        state.hasPending = true;
    }
}
} // namespace

FlacScan scanFlac (const juce::File& file)
{
    const std::unique_ptr<FLAC__StreamDecoder, void (*) (FLAC__StreamDecoder*)> decoder (FLAC__stream_decoder_new(),
                                                                                         FLAC__stream_decoder_delete);
    ScanState state;
    if (decoder == nullptr
        || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), onFrame, nullptr, onError,
                                           &state)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return state.result;
    state.result.opened = true;
    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    FLAC__stream_decoder_finish (decoder.get());
    return state.result;
}
} // namespace vx9::cli
