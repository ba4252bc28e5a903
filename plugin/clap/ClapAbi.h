/*
 * Describes the memory that a host and the plug-in module share, so that two separately built
 * binaries agree on it. A host starts from clap_plugin_entry, asks it for the factory, and trades
 * its clap_host for a clap_plugin. Each side then asks the other for extension tables by text id
 * through get_extension, while process carries audio and event lists for one block at a time.
 * Apart from one version test there is no behaviour here, just data and function pointers. Field
 * order and width are therefore the contract, and the closing asserts stop the build when a
 * checked one moves.
 */
#pragma once

// The CLAP 1.2.7 binary interface as this project uses it (Linux x86-64), declared
// here from the published layouts. Plain C structs with natural alignment: no
// packing, and no enum types in fields, so every offset matches the C ABI. The
// static_asserts at the end pin each size and the offsets hosts get wrong most.
//
// Header-only and free of JUCE, so the test host shares it with the module.

#include <cstddef>
#include <cstdint>

extern "C" {

// Unsigned and 32 bits wide. Ids are labels rather than positions, so they need not be consecutive
// or match an index.
typedef uint32_t clap_id;
// Fixed-point numbers held in integers, scaled by the two factors below; dividing as integers
// would drop the fraction.
typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
typedef int32_t clap_process_status;
typedef uint32_t clap_param_info_flags;
typedef uint32_t clap_param_rescan_flags;
typedef uint32_t clap_param_clear_flags;
typedef int32_t clap_log_severity;
// As wide as an X11 window id, which Xlib also declares as unsigned long: 8 bytes on LP64. The
// last assert in the file holds it to that.
typedef unsigned long clap_xwnd;

//==============================================================================
// Constants

static constexpr uint32_t CLAP_VERSION_MAJOR = 1;
// The version test further down reads just the major number, so a change here doesn't affect which
// versions it accepts.
static constexpr uint32_t CLAP_VERSION_MINOR = 2;
static constexpr uint32_t CLAP_VERSION_REVISION = 7;

// The highest 32-bit value, 4294967295, means "no id", so a real port, parameter or timer must not
// use it.
static constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;
// Sets the length of arrays inside the structs, so it is part of the layout: another value would
// move the fields that follow each name.
static constexpr uint32_t CLAP_NAME_SIZE = 256;
static constexpr uint32_t CLAP_PATH_SIZE = 1024;
// The event types below have their meaning only in this space. Check space_id as well as type
// before casting a header to a larger event.
static constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;
// The 1LL is needed because 1 << 31 doesn't fit a 32-bit int's positive range. One beat is
// 2147483648, so 1.5 beats is stored as 3221225472.
static constexpr int64_t CLAP_BEATTIME_FACTOR = 1LL << 31;
// The same scale for seconds: half a second is 1073741824.
static constexpr int64_t CLAP_SECTIME_FACTOR = 1LL << 31;

// Compare ids by their characters, not by pointer: the host and the module each hold their own
// copy of the text.
static constexpr const char* CLAP_PLUGIN_FACTORY_ID = "clap.plugin-factory";

// One id serves both directions. Asked of the plug-in it stands for a clap_plugin_ table, asked of
// the host for a clap_host_ one, and the caller must cast the untyped result accordingly.
static constexpr const char* CLAP_EXT_AUDIO_PORTS = "clap.audio-ports";
static constexpr const char* CLAP_EXT_NOTE_PORTS = "clap.note-ports";
static constexpr const char* CLAP_EXT_PARAMS = "clap.params";
static constexpr const char* CLAP_EXT_STATE = "clap.state";
static constexpr const char* CLAP_EXT_GUI = "clap.gui";
static constexpr const char* CLAP_EXT_TIMER_SUPPORT = "clap.timer-support";
static constexpr const char* CLAP_EXT_LATENCY = "clap.latency";
static constexpr const char* CLAP_EXT_TAIL = "clap.tail";
// Thread check and log have host-side tables only, so these ids are for asking the host.
static constexpr const char* CLAP_EXT_THREAD_CHECK = "clap.thread-check";
static constexpr const char* CLAP_EXT_LOG = "clap.log";

static constexpr const char* CLAP_PORT_MONO = "mono";
static constexpr const char* CLAP_PORT_STEREO = "stereo";
// Goes in clap_window's api field, where it tells the reader to take the x11 member of the union.
static constexpr const char* CLAP_WINDOW_API_X11 = "x11";

// Process status
static constexpr clap_process_status CLAP_PROCESS_ERROR = 0;
// Statuses are separate numbers, not bits. Zero is the error, so a status left zero-initialised
// reports a failure rather than "continue".
static constexpr clap_process_status CLAP_PROCESS_CONTINUE = 1;
static constexpr clap_process_status CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2;
static constexpr clap_process_status CLAP_PROCESS_TAIL = 3;
static constexpr clap_process_status CLAP_PROCESS_SLEEP = 4;

// Event flags and core event types
static constexpr uint32_t CLAP_EVENT_IS_LIVE = 1u << 0;
// Flags in the event header are masks and may be combined, unlike the types below.
static constexpr uint32_t CLAP_EVENT_DONT_RECORD = 1u << 1;

// Types must be compared with ==. This one is 0, so a bit test could never match it.
static constexpr uint16_t CLAP_EVENT_NOTE_ON = 0;
static constexpr uint16_t CLAP_EVENT_NOTE_OFF = 1;
static constexpr uint16_t CLAP_EVENT_NOTE_CHOKE = 2;
// On, off, choke and end share the clap_event_note struct; the type alone tells them apart. This
// one travels from the plug-in to the host, when a voice has finished.
static constexpr uint16_t CLAP_EVENT_NOTE_END = 3;
static constexpr uint16_t CLAP_EVENT_NOTE_EXPRESSION = 4;
static constexpr uint16_t CLAP_EVENT_PARAM_VALUE = 5;
// Value and modulation use two structs of equal layout, so mixing up the types gives no bad read,
// just a wrong meaning.
static constexpr uint16_t CLAP_EVENT_PARAM_MOD = 6;
static constexpr uint16_t CLAP_EVENT_PARAM_GESTURE_BEGIN = 7;
// Closes the gesture that GESTURE_BEGIN opened for the same parameter; both use
// clap_event_param_gesture.
static constexpr uint16_t CLAP_EVENT_PARAM_GESTURE_END = 8;
static constexpr uint16_t CLAP_EVENT_TRANSPORT = 9;
static constexpr uint16_t CLAP_EVENT_MIDI = 10;
static constexpr uint16_t CLAP_EVENT_MIDI_SYSEX = 11;
static constexpr uint16_t CLAP_EVENT_MIDI2 = 12;

// Transport flags
static constexpr uint32_t CLAP_TRANSPORT_HAS_TEMPO = 1u << 0;
// Each HAS_ bit says whether its fields in clap_event_transport are filled in. Test it first:
// without this one, the beat positions mean nothing.
static constexpr uint32_t CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1;
static constexpr uint32_t CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2;
static constexpr uint32_t CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3;
static constexpr uint32_t CLAP_TRANSPORT_IS_PLAYING = 1u << 4;
static constexpr uint32_t CLAP_TRANSPORT_IS_RECORDING = 1u << 5;
static constexpr uint32_t CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1u << 6;
static constexpr uint32_t CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1u << 7;

// Audio port flags
static constexpr uint32_t CLAP_AUDIO_PORT_IS_MAIN = 1u << 0;

// Note dialects
static constexpr uint32_t CLAP_NOTE_DIALECT_CLAP = 1u << 0;
// Bits for a port's supported_dialects: CLAP and MIDI together are 3. The preferred dialect is a
// single one of them.
static constexpr uint32_t CLAP_NOTE_DIALECT_MIDI = 1u << 1;
static constexpr uint32_t CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2;
static constexpr uint32_t CLAP_NOTE_DIALECT_MIDI2 = 1u << 3;

// Parameter info flags
static constexpr clap_param_info_flags CLAP_PARAM_IS_STEPPED = 1u << 0;
static constexpr clap_param_info_flags CLAP_PARAM_IS_PERIODIC = 1u << 1;
static constexpr clap_param_info_flags CLAP_PARAM_IS_HIDDEN = 1u << 2;
static constexpr clap_param_info_flags CLAP_PARAM_IS_READONLY = 1u << 3;
static constexpr clap_param_info_flags CLAP_PARAM_IS_BYPASS = 1u << 4;
static constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE = 1u << 5;
// The bits jump from 5 to 10, so this is 1024, not 64. Keep the gap: the positions are fixed by
// the interface, not by the order here.
static constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE = 1u << 10;
static constexpr clap_param_info_flags CLAP_PARAM_REQUIRES_PROCESS = 1u << 15;
static constexpr clap_param_info_flags CLAP_PARAM_IS_ENUM = 1u << 16;

// Parameter rescan flags
static constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_VALUES = 1u << 0;
static constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_TEXT = 1u << 1;
static constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_INFO = 1u << 2;
// A bit of its own, 8, and not the sum of the three above, which is 7. Testing for VALUES doesn't
// notice a rescan that sets just this.
static constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_ALL = 1u << 3;

// Log severities
static constexpr clap_log_severity CLAP_LOG_DEBUG = 0;
static constexpr clap_log_severity CLAP_LOG_INFO = 1;
static constexpr clap_log_severity CLAP_LOG_WARNING = 2;
static constexpr clap_log_severity CLAP_LOG_ERROR = 3;
static constexpr clap_log_severity CLAP_LOG_FATAL = 4;
// Numerically above FATAL, so a threshold such as "ERROR or higher" also lets both misbehaviour
// codes through.
static constexpr clap_log_severity CLAP_LOG_HOST_MISBEHAVING = 5;
static constexpr clap_log_severity CLAP_LOG_PLUGIN_MISBEHAVING = 6;

//==============================================================================
// Version, entry, factory, descriptor

typedef struct clap_version
{
    // Three 32-bit numbers take 12 bytes, so a struct that begins with a version and goes on with
    // a pointer has 4 bytes of padding, and the pointer starts at 16.
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

// Accepts 1.0.0 and likewise 2.0.0, and turns away 0.x. Minor and revision are not looked at, so a
// true result doesn't promise a particular extension.
static constexpr bool clap_version_is_compatible (clap_version v) { return v.major >= 1; }

// Holds pointers, not text: the strings and the feature array must stay alive for as long as the
// host may read the descriptor.
typedef struct clap_plugin_descriptor
{
    // Uses the _t name because the field is itself called clap_version, which hides the struct's
    // name for the rest of this scope.
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // There is no count beside it, so readers walk until the null. Even an empty list needs an
    // array holding that one null.
    const char* const* features;  // ends with a null pointer
} clap_plugin_descriptor_t;

// Declared early because the factory below passes pointers to both before their full definitions.
struct clap_host;
struct clap_plugin;

// The first table a host reads after loading the module. init must succeed before get_factory is
// used, and deinit comes last.
typedef struct clap_plugin_entry
{
    clap_version_t clap_version;
    bool (*init) (const char* plugin_path);
    void (*deinit) (void);
    // Returns an untyped pointer, to be cast by the id that was asked for; null means the id isn't
    // known.
    const void* (*get_factory) (const char* factory_id);
} clap_plugin_entry_t;

typedef struct clap_plugin_factory
{
    uint32_t (*get_plugin_count) (const struct clap_plugin_factory* factory);
    // The index runs from 0 to one less than get_plugin_count gives.
    const clap_plugin_descriptor* (*get_plugin_descriptor) (const struct clap_plugin_factory* factory, uint32_t index);
    // plugin_id is the text id from a descriptor. The new instance isn't ready yet: its own init
    // has to be called next.
    const clap_plugin* (*create_plugin) (const struct clap_plugin_factory* factory, const clap_host* host, const char* plugin_id);
} clap_plugin_factory_t;

//==============================================================================
// Events

typedef struct clap_event_header
{
    // Bytes of the whole event, not of this header: a note event says 40, not 16. That lets a
    // reader copy or skip a type it doesn't know.
    uint32_t size;
    // Counted in frames from the start of the block, so it is below frames_count during process.
    uint32_t time;
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
} clap_event_header_t;

typedef struct clap_event_note
{
    clap_event_header header;
    // The addressing fields are signed so that -1 can stand for "any" or "not given"; don't use
    // them as array indexes unchecked.
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity;
} clap_event_note_t;

typedef struct clap_event_note_expression
{
    clap_event_header header;
    // Comes before note_id and pushes it to offset 20, whereas a note event has it at 16, so the
    // two structs can't be read through one another.
    int32_t expression_id;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_note_expression_t;

typedef struct clap_event_param_value
{
    clap_event_header header;
    clap_id param_id;
    // The pointer the plug-in gave for this parameter in clap_param_info, handed back to spare a
    // lookup. It may be null, and then param_id must be used.
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_param_value_t;

typedef struct clap_event_param_mod
{
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    // An offset on top of the parameter's value rather than a replacement, though it sits where
    // clap_event_param_value has its value.
    double amount;
} clap_event_param_mod_t;

// Carries no value: it only brackets the value events between a begin and an end.
typedef struct clap_event_param_gesture
{
    clap_event_header header;
    clap_id param_id;
} clap_event_param_gesture_t;

typedef struct clap_event_transport
{
    clap_event_header header;
    // Takes the CLAP_TRANSPORT_ bits. The header has a flags field too, for the CLAP_EVENT_ bits,
    // and the compiler won't notice if the two are swapped.
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    // The tempo's change for each frame, so a ramp can be followed between two transport events.
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
} clap_event_transport_t;

typedef struct clap_event_midi
{
    clap_event_header header;
    uint16_t port_index;
    // Room for three bytes whatever the message, so a two-byte message leaves the last one unused.
    uint8_t data[3];
} clap_event_midi_t;

typedef struct clap_event_midi_sysex
{
    clap_event_header header;
    uint16_t port_index;
    // The bytes lie outside the event, so copying the struct copies just the pointer. Copy the
    // bytes as well if they must outlast the call.
    const uint8_t* buffer;
    // The length of buffer in bytes, as opposed to header.size, which covers this struct.
    uint32_t size;
} clap_event_midi_sysex_t;

typedef struct clap_event_midi2
{
    clap_event_header header;
    uint16_t port_index;
    uint32_t data[4];
} clap_event_midi2_t;

// The owner's view of its events: call size, then get for each index below it. Callers pass the
// list back in so that the functions can find their data through ctx.
typedef struct clap_input_events
{
    void* ctx;
    uint32_t (*size) (const struct clap_input_events* list);
    const clap_event_header* (*get) (const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events
{
    void* ctx;
    // False means the list didn't take the event, for instance for want of memory.
    bool (*try_push) (const struct clap_output_events* list, const clap_event_header* event);
} clap_output_events_t;

//==============================================================================
// Processing

typedef struct clap_audio_buffer
{
    // Indexed by channel, then by frame. data32 and data64 are alternatives, so look at which one
    // is set before reading.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // One bit per channel, lowest first: 3 says both channels of a stereo buffer hold a single
    // value throughout. The samples must still be written, as a reader may ignore the mask.
    uint64_t constant_mask;
} clap_audio_buffer_t;

typedef struct clap_process
{
    // A running frame counter, signed so that -1 can say the host has none.
    int64_t steady_time;
    uint32_t frames_count;
    // May be null when the host has no transport, so test it before reading tempo or position.
    const clap_event_transport* transport;
    // Inputs are const and outputs are not: the plug-in writes through audio_outputs. Each array
    // has its own count below.
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
} clap_process_t;

//==============================================================================
// Host and plug-in instance

typedef struct clap_host
{
    clap_version_t clap_version;
    // Belongs to the host; the plug-in leaves it alone and passes the clap_host pointer back
    // instead.
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension) (const struct clap_host* host, const char* extension_id);
    void (*request_restart) (const struct clap_host* host);
    void (*request_process) (const struct clap_host* host);
    // Asks the host to call the plug-in's on_main_thread later, which is how work leaves another
    // thread for the main one.
    void (*request_callback) (const struct clap_host* host);
} clap_host_t;

typedef struct clap_plugin
{
    const clap_plugin_descriptor* desc;
    // The way back from these plain C functions to the plug-in's own object, since they receive
    // nothing but the clap_plugin pointer.
    void* plugin_data;
    bool (*init) (const struct clap_plugin* plugin);
    void (*destroy) (const struct clap_plugin* plugin);
    // The calls nest: init, activate, start_processing, process as often as needed,
    // stop_processing, deactivate, destroy. The frame limits given here bound each block's
    // frames_count until deactivate.
    bool (*activate) (const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count, uint32_t max_frames_count);
    void (*deactivate) (const struct clap_plugin* plugin);
    bool (*start_processing) (const struct clap_plugin* plugin);
    void (*stop_processing) (const struct clap_plugin* plugin);
    void (*reset) (const struct clap_plugin* plugin);
    clap_process_status (*process) (const struct clap_plugin* plugin, const clap_process* process);
    const void* (*get_extension) (const struct clap_plugin* plugin, const char* id);
    void (*on_main_thread) (const struct clap_plugin* plugin);
} clap_plugin_t;

//==============================================================================
// Streams

typedef struct clap_istream
{
    void* ctx;
    // Gives the bytes actually read, 0 at the end and -1 on an error. It may return fewer than
    // asked for, so a reader loops until the end.
    int64_t (*read) (const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream
{
    void* ctx;
    // May also take part of the data: on 100 bytes asked and 60 returned, write the other 40 from
    // buffer + 60.
    int64_t (*write) (const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

//==============================================================================
// Extensions: audio ports, note ports

typedef struct clap_audio_port_info
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // The id of a port on the other side that may share this one's buffer, or CLAP_INVALID_ID for
    // none.
    clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports
{
    uint32_t (*count) (const clap_plugin* plugin, bool is_input);
    // Inputs and outputs are numbered separately, each from 0, so an index means nothing without
    // is_input.
    bool (*get) (const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
} clap_plugin_audio_ports_t;

typedef struct clap_host_audio_ports
{
    bool (*is_rescan_flag_supported) (const clap_host* host, uint32_t flag);
    void (*rescan) (const clap_host* host, uint32_t flags);
} clap_host_audio_ports_t;

typedef struct clap_note_port_info
{
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    // Last here but second in clap_audio_port_info, so filling code can't be shared between the
    // two by offset.
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports
{
    uint32_t (*count) (const clap_plugin* plugin, bool is_input);
    bool (*get) (const clap_plugin* plugin, uint32_t index, bool is_input, clap_note_port_info* info);
} clap_plugin_note_ports_t;

typedef struct clap_host_note_ports
{
    uint32_t (*supported_dialects) (const clap_host* host);
    void (*rescan) (const clap_host* host, uint32_t flags);
} clap_host_note_ports_t;

//==============================================================================
// Extension: parameters

typedef struct clap_param_info
{
    clap_id id;
    clap_param_info_flags flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    // A path that groups parameters, with "/" between its levels; it isn't part of the name.
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params
{
    uint32_t (*count) (const clap_plugin* plugin);
    // Takes a position below count, while the four functions around values and text take the id
    // found in the info. The two are both 32-bit integers, so the compiler accepts one for the
    // other.
    bool (*get_info) (const clap_plugin* plugin, uint32_t param_index, clap_param_info* param_info);
    bool (*get_value) (const clap_plugin* plugin, clap_id param_id, double* out_value);
    bool (*value_to_text) (const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer, uint32_t out_buffer_capacity);
    bool (*text_to_value) (const clap_plugin* plugin, clap_id param_id, const char* param_value_text, double* out_value);
    // Exchanges parameter events when no process call is there to carry them; it uses the same
    // kinds of list.
    void (*flush) (const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
} clap_plugin_params_t;

typedef struct clap_host_params
{
    void (*rescan) (const clap_host* host, clap_param_rescan_flags flags);
    void (*clear) (const clap_host* host, clap_id param_id, clap_param_clear_flags flags);
    void (*request_flush) (const clap_host* host);
} clap_host_params_t;

//==============================================================================
// Extension: state

typedef struct clap_plugin_state
{
    // The plug-in chooses the bytes; the host just stores them and gives them back to load.
    bool (*save) (const clap_plugin* plugin, const clap_ostream* stream);
    bool (*load) (const clap_plugin* plugin, const clap_istream* stream);
} clap_plugin_state_t;

typedef struct clap_host_state
{
    // Says that the state changed but not how: the host calls save when it wants the new state.
    void (*mark_dirty) (const clap_host* host);
} clap_host_state_t;

//==============================================================================
// Extension: GUI

typedef struct clap_window
{
    const char* api;
    // Nothing in the union records which member was set; api does. Each member is 8 bytes here, so
    // the struct is 16 whichever is used.
    union
    {
        void* cocoa;
        clap_xwnd x11;
        void* win32;
        void* ptr;
    };
} clap_window_t;

typedef struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    // A ratio in whole numbers, 16 and 9 for example, meant for when preserve_aspect_ratio is
    // true.
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

typedef struct clap_plugin_gui
{
    bool (*is_api_supported) (const clap_plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api) (const clap_plugin* plugin, const char** api, bool* is_floating);
    // Comes before the size, parent and show calls; destroy ends what it began.
    bool (*create) (const clap_plugin* plugin, const char* api, bool is_floating);
    void (*destroy) (const clap_plugin* plugin);
    bool (*set_scale) (const clap_plugin* plugin, double scale);
    bool (*get_size) (const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize) (const clap_plugin* plugin);
    bool (*get_resize_hints) (const clap_plugin* plugin, clap_gui_resize_hints* hints);
    // Both pointers are read and written: the host puts in the size it would like and gets back
    // one the plug-in can take, to be passed to set_size.
    bool (*adjust_size) (const clap_plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size) (const clap_plugin* plugin, uint32_t width, uint32_t height);
    bool (*set_parent) (const clap_plugin* plugin, const clap_window* window);
    bool (*set_transient) (const clap_plugin* plugin, const clap_window* window);
    void (*suggest_title) (const clap_plugin* plugin, const char* title);
    bool (*show) (const clap_plugin* plugin);
    bool (*hide) (const clap_plugin* plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui
{
    void (*resize_hints_changed) (const clap_host* host);
    bool (*request_resize) (const clap_host* host, uint32_t width, uint32_t height);
    bool (*request_show) (const clap_host* host);
    bool (*request_hide) (const clap_host* host);
    // was_destroyed tells the plug-in that its window is already gone; the host's call to destroy
    // then acknowledges it.
    void (*closed) (const clap_host* host, bool was_destroyed);
} clap_host_gui_t;

//==============================================================================
// Extensions: timer support, latency, tail, thread check, log

typedef struct clap_plugin_timer_support
{
    void (*on_timer) (const clap_plugin* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support
{
    // Writes the new id through timer_id. Keep it: on_timer reports it at each tick and
    // unregister_timer needs it.
    bool (*register_timer) (const clap_host* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer) (const clap_host* host, clap_id timer_id);
} clap_host_timer_support_t;

typedef struct clap_plugin_latency
{
    uint32_t (*get) (const clap_plugin* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency
{
    void (*changed) (const clap_host* host);
} clap_host_latency_t;

typedef struct clap_plugin_tail
{
    uint32_t (*get) (const clap_plugin* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail
{
    void (*changed) (const clap_host* host);
} clap_host_tail_t;

typedef struct clap_host_thread_check
{
    bool (*is_main_thread) (const clap_host* host);
    bool (*is_audio_thread) (const clap_host* host);
} clap_host_thread_check_t;

typedef struct clap_host_log
{
    void (*log) (const clap_host* host, clap_log_severity severity, const char* msg);
} clap_host_log_t;

} // extern "C"

//==============================================================================
// The layout every host expects (x86-64 Linux, LP64).

#define VXM_CLAP_LAYOUT(type, size, align)       \
    static_assert (sizeof (type) == (size), #type " size"); \
    static_assert (alignof (type) == (align), #type " alignment")

// Sizes catch an added or widened field, but not two fields of equal width changing places; the
// offset checks further down cover some of those.
VXM_CLAP_LAYOUT (clap_version, 12, 4);
VXM_CLAP_LAYOUT (clap_plugin_entry, 40, 8);
VXM_CLAP_LAYOUT (clap_plugin_factory, 24, 8);
// Nine pointers after the padded version: 16 + 9 × 8 = 88.
VXM_CLAP_LAYOUT (clap_plugin_descriptor, 88, 8);
VXM_CLAP_LAYOUT (clap_plugin, 96, 8);
VXM_CLAP_LAYOUT (clap_host, 88, 8);
VXM_CLAP_LAYOUT (clap_process, 64, 8);
VXM_CLAP_LAYOUT (clap_audio_buffer, 32, 8);
VXM_CLAP_LAYOUT (clap_event_header, 16, 4);
VXM_CLAP_LAYOUT (clap_event_note, 40, 8);
VXM_CLAP_LAYOUT (clap_event_note_expression, 40, 8);
VXM_CLAP_LAYOUT (clap_event_param_value, 56, 8);
VXM_CLAP_LAYOUT (clap_event_param_mod, 56, 8);
VXM_CLAP_LAYOUT (clap_event_param_gesture, 20, 4);
VXM_CLAP_LAYOUT (clap_event_transport, 104, 8);
// The data ends at 21, and the 4-byte alignment rounds the struct up to 24.
VXM_CLAP_LAYOUT (clap_event_midi, 24, 4);
VXM_CLAP_LAYOUT (clap_event_midi_sysex, 40, 8);
VXM_CLAP_LAYOUT (clap_event_midi2, 36, 4);
VXM_CLAP_LAYOUT (clap_input_events, 24, 8);
VXM_CLAP_LAYOUT (clap_output_events, 16, 8);
VXM_CLAP_LAYOUT (clap_istream, 16, 8);
VXM_CLAP_LAYOUT (clap_ostream, 16, 8);
VXM_CLAP_LAYOUT (clap_audio_port_info, 288, 8);
VXM_CLAP_LAYOUT (clap_note_port_info, 268, 4);
VXM_CLAP_LAYOUT (clap_param_info, 1320, 8);
VXM_CLAP_LAYOUT (clap_window, 16, 8);
VXM_CLAP_LAYOUT (clap_gui_resize_hints, 12, 4);
// Fifteen function pointers of 8 bytes; a function added or dropped shows up here.
VXM_CLAP_LAYOUT (clap_plugin_gui, 120, 8);
VXM_CLAP_LAYOUT (clap_host_gui, 40, 8);
VXM_CLAP_LAYOUT (clap_plugin_params, 48, 8);
VXM_CLAP_LAYOUT (clap_host_params, 24, 8);
VXM_CLAP_LAYOUT (clap_plugin_audio_ports, 16, 8);
VXM_CLAP_LAYOUT (clap_host_audio_ports, 16, 8);
VXM_CLAP_LAYOUT (clap_plugin_note_ports, 16, 8);
VXM_CLAP_LAYOUT (clap_host_note_ports, 16, 8);
VXM_CLAP_LAYOUT (clap_plugin_state, 16, 8);
VXM_CLAP_LAYOUT (clap_host_state, 8, 8);
VXM_CLAP_LAYOUT (clap_plugin_timer_support, 8, 8);
VXM_CLAP_LAYOUT (clap_host_timer_support, 16, 8);
VXM_CLAP_LAYOUT (clap_plugin_latency, 8, 8);
VXM_CLAP_LAYOUT (clap_host_latency, 8, 8);
VXM_CLAP_LAYOUT (clap_plugin_tail, 8, 8);
VXM_CLAP_LAYOUT (clap_host_tail, 8, 8);
VXM_CLAP_LAYOUT (clap_host_thread_check, 16, 8);
VXM_CLAP_LAYOUT (clap_host_log, 8, 8);

#undef VXM_CLAP_LAYOUT

// The offsets that padding makes easy to get wrong.
static_assert (offsetof (clap_plugin_entry, init) == 16);
static_assert (offsetof (clap_plugin_descriptor, id) == 16);
static_assert (offsetof (clap_plugin_descriptor, features) == 80);
static_assert (offsetof (clap_host, host_data) == 16);
// Five pointers lie between the padded version and this one: 16 + 5 × 8 = 56.
static_assert (offsetof (clap_host, get_extension) == 56);
static_assert (offsetof (clap_host, request_callback) == 80);
static_assert (offsetof (clap_plugin, get_extension) == 80);
static_assert (offsetof (clap_plugin, on_main_thread) == 88);
static_assert (offsetof (clap_process, transport) == 16);
static_assert (offsetof (clap_process, audio_inputs_count) == 40);
static_assert (offsetof (clap_process, in_events) == 48);
static_assert (offsetof (clap_audio_buffer, constant_mask) == 24);
static_assert (offsetof (clap_event_note, note_id) == 16);
static_assert (offsetof (clap_event_note, key) == 24);
// key ends at 26, and a double must start on a multiple of 8, which leaves six bytes unused.
static_assert (offsetof (clap_event_note, velocity) == 32);
static_assert (offsetof (clap_event_note_expression, value) == 32);
static_assert (offsetof (clap_event_param_value, cookie) == 24);
static_assert (offsetof (clap_event_param_value, note_id) == 32);
static_assert (offsetof (clap_event_param_value, key) == 40);
static_assert (offsetof (clap_event_param_value, value) == 48);
static_assert (offsetof (clap_event_param_mod, amount) == 48);
static_assert (offsetof (clap_event_param_gesture, param_id) == 16);
static_assert (offsetof (clap_event_transport, song_pos_beats) == 24);
static_assert (offsetof (clap_event_transport, tempo) == 40);
static_assert (offsetof (clap_event_transport, bar_start) == 88);
static_assert (offsetof (clap_event_transport, bar_number) == 96);
static_assert (offsetof (clap_event_transport, tsig_num) == 100);
static_assert (offsetof (clap_event_transport, tsig_denom) == 102);
static_assert (offsetof (clap_event_midi, data) == 18);
static_assert (offsetof (clap_event_midi_sysex, buffer) == 24);
static_assert (offsetof (clap_event_midi_sysex, size) == 32);
static_assert (offsetof (clap_event_midi2, data) == 20);
static_assert (offsetof (clap_audio_port_info, flags) == 260);
// channel_count ends at 268, so four bytes of padding precede the pointer.
static_assert (offsetof (clap_audio_port_info, port_type) == 272);
static_assert (offsetof (clap_audio_port_info, in_place_pair) == 280);
static_assert (offsetof (clap_note_port_info, name) == 12);
static_assert (offsetof (clap_param_info, cookie) == 8);
static_assert (offsetof (clap_param_info, name) == 16);
static_assert (offsetof (clap_param_info, module) == 272);
// Follows from both array lengths: name starts at 16, module at 16 + 256 = 272, and this at 272 +
// 1024 = 1296.
static_assert (offsetof (clap_param_info, min_value) == 1296);
static_assert (offsetof (clap_param_info, default_value) == 1312);
static_assert (offsetof (clap_window, x11) == 8);
static_assert (offsetof (clap_gui_resize_hints, aspect_ratio_width) == 4);
static_assert (offsetof (clap_plugin_gui, set_parent) == 80);
static_assert (offsetof (clap_plugin_gui, hide) == 112);
static_assert (offsetof (clap_host_gui, closed) == 32);
static_assert (offsetof (clap_plugin_params, flush) == 40);
static_assert (offsetof (clap_host_params, request_flush) == 16);
static_assert (sizeof (clap_xwnd) == 8);
