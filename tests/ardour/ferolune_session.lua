-- Drives Ardour 7 without a window (ardour7-lua, "None (Dummy)" backend)
-- through one Ferolune plug-in format, the way a user works with it:
-- record a take, put the plug-in on the track, set controls, bounce, save,
-- reopen, bounce again, play in real time while moving controls.
--
-- Usage: ardour7-lua ferolune_session.lua <phase> <format> <session folder> <session name>
--   phase  "create": new session, record the take, bounce the dry signal, the
--                    plug-in at its defaults and twice with the test settings;
--                    save and close.
--          "reload": open the saved session, read the controls back, bounce
--                    once more, then record the plug-in's output in real time
--                    while its controls move.
--   format "VST3" or "LV2".
-- Lines starting with "@@" are results for the driver script; anything that
-- makes the run meaningless raises a Lua error (exit status 1).

local phase, format, folder, name = arg[1], arg[2], arg[3], arg[4]
assert (phase == "create" or phase == "reload", "phase must be create or reload")
assert (format == "VST3" or format == "LV2", "format must be VST3 or LV2")
assert (folder and name, "session folder and name needed")

local RATE = 48000
local TAKE_START = RATE          -- samples; one second of silence before the take
local TAKE_SECONDS = 2
local RENDER_END = 6 * RATE      -- take plus four seconds for the reverb and echo tails
local LV2_URI = "http://hesperon.example/plugins/ferolune"
local PROPERTY_PREFIX = "property-" .. LV2_URI .. ":"

-- The dummy backend's capture ports play a sine sweep whose level swells and
-- falls to full scale: a broadband, dynamic stand-in for a voice, brought to
-- a singer's level (peaks near -12 dBFS) by the track's trim.
local INPUT_SIGNAL = "Sine Sweep Swell"
local INPUT_TRIM_DB = -12
local CAPTURE_PORTS = { "system:capture_1", "system:capture_2" }

local NoGroup = PBD.GroupControlDisposition.NoGroup
local FromScript = ARDOUR.TransportRequestSource.TRS_UI

-- Control ranges as the plug-in announces them. Every value below is a
-- multiple of 1/8 of its range, so the host's normalised value and the
-- plug-in's own value convert into each other exactly in single precision.
local RANGES = {
    PW = { label = "Power", lo = 0, hi = 1 },
    DB = { label = "Doubler", lo = 0, hi = 1 },
    RV = { label = "Reverb", lo = 0, hi = 1 },
    DL = { label = "Delay", lo = 0, hi = 1 },
    OG = { label = "Output_Gain", lo = -20, hi = 20 },
}
-- The doubler's pitch-shift read heads move on with every sample the plug-in
-- processes, also while the transport stands. A VST3 render starts from a
-- fresh chain: Ardour's bounce changes the block size, and JUCE prepares the
-- plug-in again. JUCE's LV2 wrapper has no such restart (its activate does
-- nothing, and Ardour keeps the instance), so with the doubler on two LV2
-- renders would differ by how long Ardour ran the plug-in in between; there
-- the doubler is switched off, which is away from its default too.
local TEST_SETTINGS = { PW = 0.75, DB = (format == "VST3") and 0.375 or 0, RV = 0.625, DL = 0.5, OG = -5 }

-- Control moves while the transport rolls, one step every half second of
-- session time; the take plays under steps 3 to 6. From step 3 to 4 only
-- Output_Gain changes the level much (+20 dB, same Power, doubler off), which the
-- driver looks for in the recorded output.
local PLAY_STEPS = {
    { PW = 0.25, DB = 0.5, RV = 0.875, DL = 0.125, OG = -10 },
    { PW = 1.0, DB = 1.0, RV = 0.25, DL = 0.75, OG = 5 },
    { PW = 0.5, DB = 0.0, RV = 1.0, DL = 0.375, OG = -15 },
    { PW = 0.5, DB = 0.0, RV = 0.5, DL = 1.0, OG = 5 },
    { PW = 0.875, DB = 0.25, RV = 0.75, DL = 0.25, OG = 0 },
    { PW = 0.625, DB = 0.875, RV = 0.375, DL = 0.875, OG = -5 },
}
-- Set right after a bounce: Ardour's bounce prepares the plug-in at another
-- block size and back, after which these must stay as set.
local AFTER_BOUNCE = { PW = 0.125, DB = 0.0, RV = 0.375, DL = 0.875, OG = 10 }
local STEP_SECONDS = 0.5
local SETTLE_MICROSECONDS = 500000

local function result (...)
    local words = { "@@" }
    for _, v in ipairs ({ ... }) do words[#words + 1] = tostring (v) end
    print (table.concat (words, " "))
end

local function now_us ()
    return ARDOUR.LuaAPI.monotonic_time ()
end

-- Polls `condition` every 10 ms; false when `seconds` pass first.
local function wait_for (condition, seconds)
    local deadline = now_us () + seconds * 1e6
    while not condition () do
        if now_us () > deadline then return false end
        ARDOUR.LuaAPI.usleep (10000)
    end
    return true
end

local function normalised (id, value)
    local r = RANGES[id]
    return (value - r.lo) / (r.hi - r.lo)
end

-- Parameter access through Ardour. VST3: Ardour's plug-in parameter API
-- (normalised values, read back from the plug-in). LV2: JUCE announces its
-- parameters as LV2 properties, which Ardour offers only as property
-- automation controls named after their URIs. Those hold Ardour's copy of
-- what it last sent; it never asks the plug-in, and after a reload they read
-- 0 whatever the plug-in restored, so LV2 values are judged by the sound.
local function controls_for (proc)
    local insert = proc:to_insert ()
    if format == "VST3" then
        local plugin = insert:plugin (0)
        local index = {}
        for i = 0, plugin:parameter_count () - 1 do
            local _, pd = plugin:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
            for id, r in pairs (RANGES) do
                if pd[2].label == r.label then index[id] = i end
            end
        end
        for id, r in pairs (RANGES) do
            assert (index[id], "VST3 parameter " .. r.label .. " not offered by Ardour")
        end
        return {
            set = function (id, value)
                assert (ARDOUR.LuaAPI.set_processor_param (proc, index[id], normalised (id, value)),
                        "Ardour refused the value for " .. id)
            end,
            report = function (tag, id, expected)
                local v, ok = ARDOUR.LuaAPI.get_processor_param (proc, index[id], true)
                assert (ok[3], "Ardour cannot read parameter " .. id)
                result ("param", tag, id, string.format ("%.17g", v),
                        string.format ("%.17g", normalised (id, expected)))
            end,
        }
    end
    local automatable = insert:to_automatable ()
    local control = {}
    for param in automatable:all_automatable_params ():iter () do
        local ac = automatable:automation_control (param, false)
        for id, _ in pairs (RANGES) do
            if ac:name () == PROPERTY_PREFIX .. id then control[id] = ac end
        end
    end
    for id, _ in pairs (RANGES) do
        assert (control[id], "LV2 property control " .. PROPERTY_PREFIX .. id .. " not offered by Ardour")
    end
    return {
        set = function (id, value) control[id]:set_value (value, NoGroup) end,
        report = function (tag, id, expected)
            -- Ardour's own copy of the last value it sent, for the log only.
            result ("note", tag, id, "Ardour's property control holds", control[id]:get_value (), "expected", expected)
        end,
    }
end

local function apply (controls, settings)
    for id, value in pairs (settings) do controls.set (id, value) end
end

local function report_all (controls, tag, settings)
    for id, value in pairs (settings) do controls.report (tag, id, value) end
end

-- Renders the session from 0 to RENDER_END through the track, up to the end
-- of the fader (or up to, without, `endpoint`), into new files.
local function bounce (track, endpoint, include_endpoint, label)
    local region = track:bounce_range (0, RENDER_END, ARDOUR.InterThreadInfo (), endpoint, include_endpoint, label)
    assert (not region:isnil (), "bounce " .. label .. " failed")
    local audio = region:to_audioregion ()
    for c = 0, audio:n_channels () - 1 do
        result ("render", label, c, region:source (c):to_filesource ():path ())
    end
end

local function locate (sample)
    Session:request_locate (sample, false, ARDOUR.LocateTransportDisposition.MustStop, FromScript)
    assert (wait_for (function () return Session:transport_sample () == sample end, 10), "locate timed out")
end

-- Arms `track`, rolls from `start` and records `seconds` of session time
-- (the dummy backend may run slower than the wall clock on a busy machine).
-- `while_rolling(position)` runs about every 10 ms with the transport
-- position. Returns the new region.
local function record (track, start, seconds, while_rolling)
    locate (start)
    local arm = track:rec_enable_control ()
    arm:set_value (1, NoGroup)
    assert (wait_for (function () return arm:get_value () == 1 end, 10), "could not arm " .. track:name ())
    Session:maybe_enable_record (false)
    Session:request_roll (FromScript)
    assert (wait_for (function () return Session:actively_recording () end, 10), "recording did not start")
    local stop_at = start + seconds * RATE
    -- Generous: ten times the recorded span before giving up.
    local deadline = now_us () + 10 * seconds * 1e6
    while Session:transport_sample () < stop_at do
        assert (Session:transport_rolling (), "transport stopped by itself")
        assert (now_us () < deadline, "transport too slow: at sample " .. Session:transport_sample ())
        if while_rolling then while_rolling (Session:transport_sample ()) end
        ARDOUR.LuaAPI.usleep (10000)
    end
    Session:request_stop (false, false, FromScript)
    assert (wait_for (function () return not Session:transport_rolling () end, 10), "transport did not stop")
    Session:disable_record (false, false)
    arm:set_value (0, NoGroup)
    assert (wait_for (function () return arm:get_value () == 0 end, 10), "could not disarm " .. track:name ())
    local regions = track:playlist ():region_list ()
    assert (not regions:empty (), "nothing recorded on " .. track:name ())
    local region
    for r in regions:iter () do region = r end
    return region
end

-- A stereo track whose inputs take exactly `sources` (two port names).
local function new_stereo_track (track_name, sources)
    -- No input auto-connection: Ardour would make it later, on another thread.
    local list = Session:new_audio_track (2, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, false)
    assert (list:size () == 1, "could not add track " .. track_name)
    local track = list:front ()
    for c = 0, 1 do
        assert (track:input ():audio (c):connect (sources[c + 1]) == 0,
                "could not connect " .. sources[c + 1] .. " to " .. track_name)
    end
    -- Play what is on disk, so a stopped transport feeds the plug-in silence.
    track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorDisk, NoGroup)
    return track
end

local function output_ports (track)
    return { track:output ():audio (0):name (), track:output ():audio (1):name () }
end

-- True when each input of `track` takes the matching port of `sources` and
-- not the backend's capture port.
local function fed_by (track, sources)
    for c = 0, 1 do
        local port = track:input ():audio (c)
        if not port:connected_to (sources[c + 1]) or port:connected_to (CAPTURE_PORTS[c + 1]) then return false end
    end
    return true
end

local function find_plugin (track)
    local proc = track:nth_plugin (0)
    assert (not proc:isnil (), "no plug-in on " .. track:name ())
    assert (proc:name () == "Ferolune", "unexpected plug-in " .. proc:name ())
    return proc
end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend")
backend:set_device_name (INPUT_SIGNAL)

if phase == "create" then
    assert (create_session (folder, name, RATE), "could not create the session")
    local vocal = new_stereo_track ("Vocal", CAPTURE_PORTS)
    -- Second track: records the first one's output during real-time play.
    new_stereo_track ("Capture", output_ports (vocal))

    local plugin_name = (format == "VST3") and "Ferolune" or LV2_URI
    local plugin_type = (format == "VST3") and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
    vocal:trim_control ():set_value (ARDOUR.DSP.dB_to_coefficient (INPUT_TRIM_DB), NoGroup)
    local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin_name, plugin_type, "")
    assert (not proc:isnil (), "Ardour did not find the " .. format .. " plug-in")
    assert (vocal:add_processor_by_index (proc, 0, nil, true) == 0, "could not insert the plug-in")
    assert (proc:active (), "plug-in inactive after insertion")
    local controls = controls_for (proc)

    local take = record (vocal, TAKE_START, TAKE_SECONDS, nil)
    result ("take", take:position ():samples (), take:length ():samples ())

    bounce (vocal, proc, false, "dry")
    bounce (vocal, vocal:main_outs (), false, "defaults")
    apply (controls, TEST_SETTINGS)
    -- Let the engine run a few cycles so the plug-in's mixers reach the new
    -- settings before the first render with them.
    ARDOUR.LuaAPI.usleep (SETTLE_MICROSECONDS)
    bounce (vocal, vocal:main_outs (), false, "settings")
    bounce (vocal, vocal:main_outs (), false, "settings_again")
    report_all (controls, "before_save", TEST_SETTINGS)

    assert (Session:save_state ("", false, false, false, false, false) == 0, "save failed")
    close_session ()
    result ("done", phase)
else
    assert (load_session (folder, name), "could not load the session")
    local function track_named (track_name)
        local route = Session:route_by_name (track_name)
        assert (not route:isnil (), "track " .. track_name .. " missing after reload")
        return route:to_track ()
    end
    local vocal = track_named ("Vocal")
    local capture = track_named ("Capture")
    assert (fed_by (capture, output_ports (vocal)), "Capture does not record Vocal's output alone")
    local proc = find_plugin (vocal)
    assert (proc:active (), "plug-in inactive after reload")
    local controls = controls_for (proc)
    report_all (controls, "after_reload", TEST_SETTINGS)

    bounce (vocal, vocal:main_outs (), false, "reloaded")
    apply (controls, AFTER_BOUNCE)
    ARDOUR.LuaAPI.usleep (SETTLE_MICROSECONDS)
    report_all (controls, "after_bounce", AFTER_BOUNCE)

    -- Real time: the dummy backend runs its cycles on the clock while the
    -- Vocal take plays through the plug-in and Capture records the result.
    local step = 0
    local region = record (capture, 0, #PLAY_STEPS * STEP_SECONDS + 0.5, function (position)
        local due = math.min (#PLAY_STEPS, math.floor (position / (STEP_SECONDS * RATE)) + 1)
        while step < due do
            step = step + 1
            apply (controls, PLAY_STEPS[step])
            result ("step", step, position, PLAY_STEPS[step].OG)
        end
    end)
    assert (step == #PLAY_STEPS, "not every control step was applied")
    local audio = region:to_audioregion ()
    for c = 0, audio:n_channels () - 1 do
        result ("render", "realtime", c, region:source (c):to_filesource ():path ())
    end
    result ("realtime_position", region:position ():samples ())
    result ("latency", proc:signal_latency ())
    result ("active", tostring (proc:active ()))
    result ("still_on_track", tostring (not vocal:nth_plugin (0):isnil ()))
    report_all (controls, "after_play", PLAY_STEPS[#PLAY_STEPS])
    close_session ()
    result ("done", phase)
end
