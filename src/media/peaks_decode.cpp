// filesrc ! decodebin ! audioconvert (mono S16) ! appsink; video and further audio streams end in
// fakesinks unparsed by any decoder.
#include "media/peaks_decode.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <chrono>

#include "media/media_probe.h"

namespace lintora::inline media {

namespace {

// Shared between decode_peaks and on_pad_added through the signal's user data. It lives on
// decode_peaks' stack, so the pipeline is set to NULL before that function returns.
struct Pipeline {
  GstElement* pipeline = nullptr;
  GstElement* convert = nullptr;
  bool audio_linked = false;
};

// Called by decodebin for each pad it exposes. The first raw audio pad goes to audioconvert. If
// that link fails, audio_linked stays false and a later audio pad may take its place. Every other
// pad, including further audio streams, gets its own fakesink.
void on_pad_added(GstElement*, GstPad* pad, gpointer data) {
  auto* p = static_cast<Pipeline*>(data);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  // Before negotiation a pad may have no current caps, so the caps it could produce are queried
  // instead.
  if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const bool raw_audio = s != nullptr && g_str_has_prefix(gst_structure_get_name(s), "audio/x-raw");
  gst_caps_unref(caps);
  if (raw_audio && !p->audio_linked) {
    GstPad* sink = gst_element_get_static_pad(p->convert, "sink");
    p->audio_linked = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
    gst_object_unref(sink);
    return;
  }
  GstElement* fake = gst_element_factory_make("fakesink", nullptr);
  // With sync FALSE the fakesink drops data at once without waiting on the clock; with async FALSE
  // it does not hold up the pipeline's state change.
  g_object_set(fake, "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add(GST_BIN(p->pipeline), fake);
  // The fakesink joins a pipeline that is already going to PLAYING, so it must be brought to the
  // same state by hand.
  gst_element_sync_state_with_parent(fake);
  GstPad* sink = gst_element_get_static_pad(fake, "sink");
  gst_pad_link(pad, sink);
  gst_object_unref(sink);
}

// Only audio is decoded: other elementary streams stay compressed on their way to a fakesink.
// A container's own type may read "video/..." too (video/quicktime): whatever a demuxer takes is
// opened further.
gboolean autoplug_continue(GstElement*, GstPad*, GstCaps* caps, gpointer) {
  // Returning TRUE lets decodebin keep plugging elements after this pad; returning FALSE exposes
  // the pad as it stands to on_pad_added. Audio, and any caps outside the listed prefixes, always
  // continue.
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const char* name = s != nullptr ? gst_structure_get_name(s) : "";
  const bool other = g_str_has_prefix(name, "video/") || g_str_has_prefix(name, "image/") ||
                     g_str_has_prefix(name, "text/") || g_str_has_prefix(name, "subpicture/") ||
                     g_str_has_prefix(name, "application/x-subtitle");
  if (!other) return TRUE;
  // The other caps continue only when some demuxer of at least marginal rank can take them on its
  // sink pad. Both lists are freed before returning.
  GList* demuxers = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DEMUXER, GST_RANK_MARGINAL);
  GList* fitting = gst_element_factory_list_filter(demuxers, caps, GST_PAD_SINK, FALSE);
  const bool container = fitting != nullptr;
  gst_plugin_feature_list_free(fitting);
  gst_plugin_feature_list_free(demuxers);
  return container ? TRUE : FALSE;
}

// Returns the text of an error message from the bus, or empty when GStreamer gives no GError.
std::string message_of(GstMessage* msg) {
  GError* err = nullptr;
  gst_message_parse_error(msg, &err, nullptr);
  std::string text = err != nullptr ? err->message : "";
  g_clear_error(&err);
  return text;
}

}  // namespace

Result<Peaks> decode_peaks(const std::string& path, const PeaksProgress& progress) {
  ensure_gstreamer();
  Pipeline p;
  p.pipeline = gst_pipeline_new("peaks");
  GstElement* src = gst_element_factory_make("filesrc", nullptr);
  GstElement* decode = gst_element_factory_make("decodebin", nullptr);
  p.convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  // Elements not yet added to the pipeline are still owned here, so each is released one by one
  // along with the empty pipeline.
  if (src == nullptr || decode == nullptr || p.convert == nullptr || sink == nullptr) {
    for (GstElement* e : {src, decode, p.convert, sink}) {
      if (e != nullptr) gst_object_unref(e);
    }
    gst_object_unref(p.pipeline);
    return fail("无法读取音频：缺少 GStreamer 基本组件（gstreamer1.0-plugins-base）");
  }
  g_object_set(src, "location", path.c_str(), nullptr);
  // Channels, format and layout are fixed, so audioconvert downmixes to mono S16. The rate is left
  // open and is read from the first sample.
  GstCaps* caps = gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved,channels=1");
  // With sync FALSE the pipeline decodes as fast as it can rather than in real time. max-buffers
  // 64 bounds how much the appsink queues while the loop is busy.
  g_object_set(sink, "caps", caps, "sync", FALSE, "max-buffers", 64u, "emit-signals", FALSE, nullptr);
  gst_caps_unref(caps);
  gst_bin_add_many(GST_BIN(p.pipeline), src, decode, p.convert, sink, nullptr);
  gst_element_link(src, decode);
  gst_element_link(p.convert, sink);
  // &p must stay valid for as long as the pipeline runs, because the callback can fire while this
  // function is looping.
  g_signal_connect(decode, "pad-added", G_CALLBACK(on_pad_added), &p);
  g_signal_connect(decode, "autoplug-continue", G_CALLBACK(autoplug_continue), nullptr);

  GstBus* bus = gst_element_get_bus(p.pipeline);
  gst_element_set_state(p.pipeline, GST_STATE_PLAYING);

  Peaks peaks;
  std::optional<PeakBuilder> builder;
  std::string error;
  auto last_report = std::chrono::steady_clock::now();
  bool stopped = false;
  bool ended = false;  // the pipeline's end came: what the sink still holds is taken, then done
  for (;;) {
    // Waits at most 100 ms for a buffer, so the bus is also checked about ten times a second while
    // data is slow.
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 100 * GST_MSECOND);
    if (sample != nullptr) {
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      // The builder is created on the first sample, once the negotiated rate is known; 48000 is
      // used if the caps carry none. The duration is queried at this point too, and stays 0 if the
      // pipeline cannot tell.
      if (!builder) {
        int rate = 0;
        const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        gst_structure_get_int(s, "rate", &rate);
        builder.emplace(static_cast<uint32_t>(rate > 0 ? rate : 48000));
        gint64 duration = 0;
        if (gst_element_query_duration(p.pipeline, GST_FORMAT_TIME, &duration) && duration > 0) {
          peaks.duration_ms = static_cast<uint64_t>(duration) / GST_MSECOND;
        }
      }
      GstMapInfo map;
      if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // map.size is in bytes, and each mono S16 sample takes two bytes.
        builder->add_s16(reinterpret_cast<const int16_t*>(map.data), map.size / 2);
        gst_buffer_unmap(buffer, &map);
      }
      gst_sample_unref(sample);
      const auto now = std::chrono::steady_clock::now();
      // Progress is reported at most about every 250 ms. If the callback returns false, decoding
      // stops and the result becomes the cancellation failure.
      if (progress && now - last_report > std::chrono::milliseconds(250)) {
        last_report = now;
        if (!progress(builder->bins(), peaks.duration_ms)) {
          stopped = true;
          break;
        }
      }
      continue;
    }
    // An empty pull after EOS means the sink has been drained.
    if (ended || gst_app_sink_is_eos(GST_APP_SINK(sink))) break;
    GstMessage* msg = gst_bus_pop_filtered(bus, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    if (msg != nullptr) {
      const bool is_error = GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR;
      if (is_error) error = message_of(msg);
      gst_message_unref(msg);
      if (is_error) break;
      // On EOS the loop goes round again to take what the appsink still holds; an error ends the
      // loop at once.
      ended = true;
    }
  }
  // The pipeline is stopped here, before p, which on_pad_added uses, goes out of scope.
  gst_element_set_state(p.pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(p.pipeline);
  // Cancellation is checked first, then a GStreamer error. Having no builder means no audio sample
  // ever reached the sink.
  if (stopped) return fail("已取消");
  if (!error.empty()) return fail("无法读取音频：" + error);
  if (!builder) return fail("文件中没有音频");
  builder->finish();
  peaks.bins = std::move(builder->bins());
  // The decoded length wins when the container reported nothing or less. For example, 6000 bins
  // are 60000 ms even if the query said 59990.
  const uint64_t decoded_ms = peaks.bins.size() * kPeakBinMs;
  if (peaks.duration_ms == 0 || decoded_ms > peaks.duration_ms) peaks.duration_ms = decoded_ms;
  return peaks;
}

}  // namespace lintora::inline media
