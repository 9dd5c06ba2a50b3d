// Command lines of the controller whose effect the module's device model and
// frame queue must reproduce exactly as the controller's do. The controller's
// answers are in test/fixtures/model.json (scripts/make-model-golden.mjs
// writes it with the model_golden generator):
//   SEQUENCES: the state after every frame of the commands, from the factory
//              state;
//   QUEUES:    the frames left waiting after queueing every frame of the
//              commands with nothing sent.
// Only command lines the controller accepts: its argument checks keep
// out-of-range values from ever reaching a frame.

// A command line as one string of words, or as its words (for texts with blanks or empty ones).
const line = (command) => (Array.isArray(command) ? command : command.split(' '))

const sequence = (name, ...commands) => ({ name, commands: commands.map(line) })

export const SEQUENCES = [
	// Layout, output format, audio.
	sequence('layout', 'layout 93'),
	sequence('layout twice: the newest', 'layout 4', 'layout 121'),
	sequence('output format', 'output-format 720p50'),
	sequence('output format back to the first', 'output-format 1080i50', 'output-format 1080p60'),
	sequence('audio source and channel pairs', 'audio-source 9', 'channel 2 7', 'channel 16 1'),
	sequence('audio source none', 'audio-source 12', 'audio-source 0'),

	// Routes: windows in multi-viewer mode, outputs in switcher mode.
	sequence('route in multi-viewer mode sets windows', 'route 7 1', 'route 12 16', 'route 7 2'),
	sequence('route in switcher mode sets outputs', 'work-mode switcher', 'switch 5 1', 'switch 16 16'),
	sequence(
		'routes in both modes, back to multi-viewer',
		'work-mode switcher',
		'switch 3 2',
		'work-mode multiviewer',
		'route 9 2',
	),
	sequence('one to one resets the outputs only', 'route 5 1', 'work-mode switcher', 'switch 9 3', 'one-to-one'),
	sequence(
		'one to one in multi-viewer mode',
		'work-mode switcher',
		'switch 4 5',
		'work-mode multiviewer',
		'one-to-one',
	),

	// UMD labels and audio meters: the master switch sets every window's own
	// switch; a window's switch is shown only while the master is on.
	sequence('one label off', 'umd 3 off'),
	sequence('master off, then one window on: on but not shown', 'umd-all off', 'umd 3 on'),
	sequence('master on again switches every window on', 'umd 3 off', 'umd 4 off', 'umd-all on'),
	sequence('master off and on', 'umd-all off', 'umd-all on', 'umd 16 off'),
	sequence('one meter off', 'meter 5 off'),
	sequence('meter master off, then one meter on', 'meter-all off', 'meter 5 on', 'meter 6 on'),
	sequence('meter master on again', 'meter 1 off', 'meter-all on'),
	sequence('the label master leaves the meters alone', 'umd-all off', 'meter 2 off'),

	// Colours of one window and of all (window 0).
	sequence(
		'every colour kind of one window',
		'color umd-text 4 Red',
		'color umd-background 5 HalfTrans',
		'color format-text 6 Cyan',
		'color format-background 7 Trans',
		'color timecode-text 8 LightYellow',
		'color timecode-background 9 Gray',
	),
	sequence('all windows, then one window', 'color umd-background 0 Blue', 'color umd-background 3 Red'),
	sequence('one window, then all windows', 'color timecode-text 3 Red', 'color timecode-text 0 Green'),
	sequence('all windows by number', 'color format-background 0 15', 'color umd-text 0 0'),

	// UMD texts and the device name.
	sequence('UMD texts', 'umd-text 1 CAM', 'umd-text 2 Zé日本', 'umd-text 3 12345678', 'umd-text 4 A😀', [
		'umd-text',
		'1',
		'CAM 1',
	]),
	sequence('an empty UMD text', ['umd-text', '16', '']),
	sequence('device name', ['name', 'Régie 2 – 演播室']),
	sequence('an empty device name', ['name', 'STUDIO B'], ['name', '']),

	// Device switches and the network mode.
	sequence('device switches', 'border on', 'alarm off', 'format-status off', 'timecode off'),
	sequence('device switches back on', 'timecode off', 'timecode on', 'border on', 'border off'),
	sequence('lock', 'lock on'),
	sequence('a locked device still takes settings', 'lock on', 'layout 41', 'lock off', 'lock on'),
	sequence('network from DHCP', 'ip dhcp'),
	sequence('fixed network settings after DHCP', 'ip dhcp', 'ip static 192.168.1.5 255.255.255.0 192.168.1.1'),

	// Presets.
	sequence('saving changes nothing', 'layout 41', 'save-preset 1'),
	sequence(
		'a saved preset loads what was saved',
		'layout 41',
		'umd-all off',
		'umd 2 on',
		'color umd-text 0 Red',
		'save-preset 1',
		'layout 42',
		'umd-all on',
		'umd-text 1 LATER',
		'load-preset 1',
	),
	sequence('a preset never saved loads the factory state', 'layout 41', 'route 3 3', 'name X', 'load-preset 2'),
	sequence(
		'two presets',
		'layout 41',
		'save-preset 1',
		'layout 42',
		'work-mode switcher',
		'switch 9 7',
		'save-preset 2',
		'load-preset 1',
		'audio-source 3',
		'load-preset 2',
	),
	sequence(
		'a preset holds the lock, the network mode and the name',
		'name SAVED',
		'ip dhcp',
		'lock on',
		'save-preset 2',
		'lock off',
		'ip static 10.0.0.5 255.0.0.0 10.0.0.1',
		'name NOW',
		'load-preset 2',
	),
	sequence(
		'saving again replaces the preset',
		'layout 41',
		'save-preset 1',
		'layout 42',
		'save-preset 1',
		'layout 5',
		'load-preset 1',
	),
	sequence(
		'load-default: the factory state',
		'layout 5',
		'umd-all off',
		'meter-all off',
		'ip dhcp',
		'lock on',
		'name GONE',
		'work-mode switcher',
		'switch 2 1',
		'load-default',
	),
	sequence('a preset survives load-default', 'layout 61', 'save-preset 1', 'load-default', 'load-preset 1'),

	// A snapshot restore: every setting in its order (work-mode changes around the routes).
	sequence('snapshot restore of the studio state', 'snapshot restore test/fixtures/status-studio.json'),
	sequence('snapshot restore of the dark state', 'layout 41', 'snapshot restore test/fixtures/status-dark.json'),
]

const queue = sequence

export const QUEUES = [
	// Merged in place.
	queue('newest value in the older one’s place', 'umd-text 3 A', 'layout 4', 'umd-text 3 B'),
	queue('a device-wide value merges', 'layout 40', 'audio-source 2', 'layout 41', 'layout 42'),
	queue('other windows do not merge', 'umd 3 on', 'umd 4 off', 'umd 3 off'),
	queue('routes merge per window, not per input', 'route 2 1', 'route 3 2', 'route 4 1', 'route 3 3'),
	queue('channel pairs and texts per window', 'channel 1 2', 'umd-text 1 A', 'channel 2 3', 'channel 1 4'),
	queue('device switches each of its own kind', 'border on', 'alarm on', 'border off', 'timecode off', 'alarm off'),
	queue('name and output format', 'name A', 'output-format 720p50', 'name B', 'output-format 1080i50'),

	// A frame that also touches the attribute between: the newer goes to the end.
	queue('a master switch between', 'umd 3 on', 'umd-all off', 'umd 3 off'),
	queue('masters merge with each other', 'umd-all off', 'layout 4', 'umd-all on'),
	queue('a window switch between two masters', 'umd-all off', 'umd 3 on', 'umd-all on'),
	queue('the meter master between meters', 'meter 5 off', 'meter-all on', 'meter 5 on'),
	queue('the label master does not touch meters', 'meter 5 off', 'umd-all off', 'meter 5 on'),
	queue(
		'the same colour for all windows between',
		'color umd-background 3 Red',
		'color umd-background 0 Black',
		'color umd-background 3 Green',
	),
	queue(
		'one window between two all-window colours',
		'color umd-text 0 Red',
		'color umd-text 3 Blue',
		'color umd-text 0 Green',
	),
	queue('all-window colours merge', 'color umd-text 0 Red', 'layout 5', 'color umd-text 0 Blue'),
	queue(
		'another colour kind between: merged',
		'color umd-background 3 Red',
		'color umd-text 0 Black',
		'color umd-background 3 Green',
	),

	// Ordered commands: never merged, nothing merged across them.
	queue('work mode between', 'route 2 1', 'work-mode switcher', 'switch 3 1'),
	queue('lock between', 'layout 4', 'lock on', 'layout 9'),
	queue('save-preset between', 'layout 4', 'save-preset 1', 'layout 9'),
	queue('load-preset between', 'layout 4', 'load-preset 1', 'layout 9'),
	queue('load-default between', 'umd 3 off', 'load-default', 'umd 3 on'),
	queue('one-to-one between', 'switch 2 1', 'one-to-one', 'switch 5 1'),
	queue('network settings between', 'name A', 'ip dhcp', 'name B'),
	queue(
		'ordered commands themselves never merge',
		'lock on',
		'lock off',
		'work-mode switcher',
		'work-mode switcher',
		'ip dhcp',
		'ip static 192.168.1.5 255.255.255.0 192.168.1.1',
		'load-preset 1',
		'load-preset 1',
		'save-preset 2',
		'save-preset 2',
		'one-to-one',
		'one-to-one',
		'load-default',
		'load-default',
	),
	queue('merging goes on after a barrier', 'layout 4', 'work-mode switcher', 'layout 5', 'border on', 'layout 9'),
]
