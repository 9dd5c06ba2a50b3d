// The presets: one button per layout mode with the panel's picture of it
// (lit while the device shows it), a 16 × 16 switcher grid (16 output and 16
// input buttons, Take and Clear), preset recall and a few device buttons.

import {
	combineRgb,
	type CompanionButtonPresetDefinition,
	type CompanionPresetDefinitions,
} from '@companion-module/base'
import { layoutIcon } from './feedbacks.js'
import { LAYOUT_CODES, layoutName } from './protocol/tables.js'

const WHITE = combineRgb(255, 255, 255)
const BLACK = combineRgb(0, 0, 0)
const GREY = combineRgb(50, 50, 50)
const GREEN = combineRgb(0, 150, 60)
const YELLOW = combineRgb(230, 180, 0)
const RED = combineRgb(200, 0, 0)
const BLUE = combineRgb(0, 90, 200)

function button(
	category: string,
	name: string,
	text: string,
	actions: Array<{ actionId: string; options?: Record<string, string | number | boolean> }>,
	feedbacks: CompanionButtonPresetDefinition['feedbacks'] = [],
	style: Partial<CompanionButtonPresetDefinition['style']> = {},
): CompanionButtonPresetDefinition {
	return {
		type: 'button',
		category,
		name,
		style: { text, size: '14', color: WHITE, bgcolor: BLACK, ...style },
		feedbacks,
		steps: [{ down: actions.map((a) => ({ actionId: a.actionId, options: a.options ?? {} })), up: [] }],
	}
}

export function presetDefinitions(label: string): CompanionPresetDefinitions {
	const v = (id: string): string => `$(${label}:${id})`
	const presets: CompanionPresetDefinitions = {}

	for (const code of LAYOUT_CODES) {
		presets[`layout_${code}`] = button(
			'Layout',
			`Layout ${code}: ${layoutName(code)}`,
			String(code),
			[{ actionId: 'layout', options: { code } }],
			[{ feedbackId: 'layout', options: { code }, style: { png64: layoutIcon(code, true), color: WHITE } }],
			{ png64: layoutIcon(code, false), pngalignment: 'center:top', alignment: 'center:bottom', size: '7' },
		)
	}

	for (let n = 1; n <= 16; n++) {
		presets[`switcher_output_${n}`] = button(
			'Switcher',
			`Select output ${n}`,
			`OUT ${n}\\n${v(`output_${n}_input`)}`,
			[{ actionId: 'switcher_select_output', options: { output: n } }],
			[{ feedbackId: 'switcher_output_selected', options: { output: n }, style: { bgcolor: YELLOW, color: BLACK } }],
			{ bgcolor: GREY },
		)
	}
	for (let n = 1; n <= 16; n++) {
		presets[`switcher_input_${n}`] = button(
			'Switcher',
			`Route input ${n} to the selected output`,
			`IN ${n}`,
			[{ actionId: 'switcher_route_input', options: { input: n } }],
			[
				{ feedbackId: 'switcher_input_on_selected', options: { input: n }, style: { bgcolor: GREEN, color: WHITE } },
				{ feedbackId: 'switcher_input_pending', options: { input: n }, style: { bgcolor: YELLOW, color: BLACK } },
			],
		)
	}
	presets.switcher_take = button(
		'Switcher',
		'Take',
		'TAKE',
		[{ actionId: 'switcher_take', options: { ensureMode: true } }],
		[],
		{
			bgcolor: RED,
		},
	)
	presets.switcher_clear = button('Switcher', 'Clear', 'CLEAR', [{ actionId: 'switcher_clear' }])
	presets.switcher_one_to_one = button('Switcher', 'One to one', '1:1', [{ actionId: 'one_to_one' }])

	for (const preset of [1, 2]) {
		presets[`load_preset_${preset}`] = button(
			'Presets',
			`Load custom preset ${preset}`,
			`LOAD\\nCUSTOM ${preset}`,
			[{ actionId: 'load_preset', options: { preset } }],
			[],
			{ bgcolor: BLUE, size: '14' },
		)
		presets[`save_preset_${preset}`] = button('Presets', `Save as custom preset ${preset}`, `SAVE\\nCUSTOM ${preset}`, [
			{ actionId: 'save_preset', options: { preset } },
		])
	}
	presets.load_default = button('Presets', 'Load the factory default', 'FACTORY\\nDEFAULT', [
		{ actionId: 'load_default' },
	])

	presets.device_lock = button(
		'Device',
		'Front panel lock (toggle)',
		'LOCK',
		[{ actionId: 'lock', options: { state: 'toggle' } }],
		[{ feedbackId: 'locked', options: {}, style: { bgcolor: RED, color: WHITE } }],
	)
	for (const mode of ['multiviewer', 'switcher']) {
		presets[`device_mode_${mode}`] = button(
			'Device',
			`Work mode: ${mode}`,
			mode === 'switcher' ? 'SWITCHER' : 'MULTI\\nVIEWER',
			[{ actionId: 'work_mode', options: { mode } }],
			[{ feedbackId: 'work_mode', options: { mode }, style: { bgcolor: BLUE, color: WHITE } }],
		)
	}
	presets.device_umd_all = button('Device', 'All UMD labels (toggle)', 'UMD\\nALL', [
		{ actionId: 'umd_all', options: { state: 'toggle' } },
	])
	presets.device_status = button(
		'Device',
		'Device name, layout and link',
		`${v('device_name')}\\n${v('layout_name')}\\n${v('link_state')}`,
		[],
		[],
		{
			size: '7',
		},
	)
	return presets
}
