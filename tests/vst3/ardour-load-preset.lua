-- Loads a VST3 preset of VX-9 the way Ardour's preset list does, headless, in ardour7-lua:
-- a new session, one stereo track with VX-9 inserted, then the preset of the given label from
-- the plug-in's preset list (Ardour lists ~/.vst3/presets/<maker>/<plug-in>/*.vstpreset).
-- Another VST3 plug-in may be named instead, to compare.
--
--   ardour7-lua ardour-load-preset.lua SESSION_FOLDER PRESET_LABEL [PLUG-IN_NAME]
--
-- Prints "preset LABEL" for each listed preset, "loading LABEL" before the load, "loaded true"
-- (or false) after it, then "param INDEX VALUE LABEL" for every parameter as Ardour holds it
-- (VST3 normalised values). A run that prints "loading" but never "loaded" hung in the load.

local folder, wanted, name = arg[1], arg[2], arg[3] or "VX-9"
assert(folder and wanted, "usage: ardour-load-preset.lua SESSION_FOLDER PRESET_LABEL [PLUG-IN_NAME]")

assert(create_session(folder, "preset-load", 48000), "no session")
local track = Session:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
local processor = ARDOUR.LuaAPI.new_plugin(Session, name, ARDOUR.PluginType.VST3, "")
assert(not processor:isnil(), "Ardour does not know " .. name .. " (VST3)")
assert(track:add_processor_by_index(processor, 0, nil, true) == 0, name .. " could not be inserted")
local insert = processor:to_insert()
local plugin = insert:plugin(0)

local record = nil
for preset in plugin:get_info():get_presets(false):iter() do
    print("preset " .. preset.label)
    if preset.label == wanted then record = preset end
end
assert(record, "no preset labelled " .. wanted)

print("loading " .. record.label)
io.stdout:flush()
print("loaded " .. tostring(plugin:load_preset(record)))

for i = 0, plugin:parameter_count() - 1 do
    local value = ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, false)
    print(string.format("param %d %.6f %s", i, value, plugin:parameter_label(i)))
end
io.stdout:flush()
