// The presets, page by page: one button per layout mode with the panel's
// picture of it (lit while the device shows it); the window × input grid
// (route input I to window W, output W in switcher mode, lit while that route
// is live); the step buttons (layouts, inputs on the selected window); tally
// buttons per window; the switcher workflow; the device's presets and
// switches.

import type {
	CompanionButtonStyleProps,
	CompanionPresetAction,
	CompanionPresetDefinitions,
	CompanionPresetFeedback,
	CompanionPresetSection,
	CompanionSimplePresetDefinition,
	CompanionSimplePresetLocalVariable,
} from '@companion-module/base'
import { BLACK, BLUE, GREEN, layoutIcon, RED, WHITE, YELLOW } from './feedbacks.js'
import { TALLIES } from './options.js'
import { LAYOUT_CODES, LAYOUT_FAMILIES, layoutName } from './protocol/tables.js'
import type { ModuleTypes } from './types.js'

const GREY = 0x323232
const N = Array.from({ length: 16 }, (_, i) => i + 1)

type Action = CompanionPresetAction<ModuleTypes['actions']>
type Feedback = CompanionPresetFeedback<ModuleTypes['feedbacks']>
type Preset = CompanionSimplePresetDefinition<ModuleTypes>

/** An option's value taken from the button's local variable. */
const local = (name: string): { isExpression: true; value: string } => ({
	isExpression: true,
	value: `$(local:${name})`,
})

function button(
	name: string,
	text: string,
	actions: Action[],
	feedbacks: Feedback[] = [],
	style: Partial<CompanionButtonStyleProps> = {},
	localVariables?: CompanionSimplePresetLocalVariable[],
): Preset {
	return {
		type: 'simple',
		name,
		style: { text, size: '14', color: WHITE, bgcolor: BLACK, ...style },
		feedbacks,
		steps: [{ down: actions, up: [] }],
		...(localVariables ? { localVariables } : {}),
	}
}

const variable = (variableName: string, startupValue: number): CompanionSimplePresetLocalVariable => ({
	variableType: 'simple',
	variableName,
	startupValue,
})

export function presetDefinitions(
	label: string,
): [CompanionPresetSection<ModuleTypes>[], CompanionPresetDefinitions<ModuleTypes>] {
	const v = (id: string): string => `$(${label}:${id})`
	const presets: CompanionPresetDefinitions<ModuleTypes> = {}
	const add = (id: string, preset: Preset): string => {
		presets[id] = preset
		return id
	}

	const layoutGroups = LAYOUT_FAMILIES.map((family) => ({
		id: `layout_${family.windows}`,
		type: 'simple' as const,
		name: `${family.windows} window${family.windows === 1 ? '' : 's'}`,
		presets: LAYOUT_CODES.filter((c) => c >= family.firstCode && c <= family.lastCode).map((layout) =>
			add(
				`layout_${layout}`,
				button(
					`Layout ${layout}: ${layoutName(layout)}`,
					String(layout),
					[{ actionId: 'layout', options: { layout } }],
					[{ feedbackId: 'layout', options: { layout }, style: { png64: layoutIcon(layout, true), color: WHITE } }],
					{ png64: layoutIcon(layout, false), pngalignment: 'center:top', alignment: 'center:bottom', size: '7' },
				),
			),
		),
	}))

	// The grid: one template, its window given by the group and its input by the button.
	add(
		'route_grid',
		button(
			'Route input I to window W (output W in switcher mode)',
			'IN $(local:input)\\nW$(local:window)',
			[{ actionId: 'route_live', options: { input: local('input'), window: local('window') } }],
			[
				{
					feedbackId: 'route_live',
					options: { input: local('input'), window: local('window') },
					style: { bgcolor: RED, color: WHITE },
				},
			],
			{ bgcolor: GREY },
			[variable('window', 1), variable('input', 1)],
		),
	)
	const gridGroups = N.map((window) => ({
		id: `grid_window_${window}`,
		type: 'template' as const,
		name: `Window ${window} (output ${window} in switcher mode)`,
		presetId: 'route_grid',
		templateVariableName: 'input',
		templateValues: N.map((input) => ({ name: `Input ${input} to window ${window}`, value: input })),
		commonVariableValues: { window },
	}))

	const stepIds: string[] = []
	for (const [scope, what] of [
		['family', 'MODE'],
		['all', 'LAYOUT'],
		['families', 'FAMILY'],
	] as const)
		for (const [direction, arrow] of [
			[-1, '◀'],
			[1, '▶'],
		] as const)
			stepIds.push(
				add(
					`layout_step_${scope}_${direction > 0 ? 'next' : 'previous'}`,
					button(
						`${direction > 0 ? 'Next' : 'Previous'} layout (${scope === 'family' ? 'within the family' : scope === 'all' ? 'every mode' : 'family to family'})`,
						`${arrow} ${what}\\n${v('layout_name')}`,
						[{ actionId: 'layout_step', options: { direction, scope } }],
						[],
						{ size: '7' },
					),
				),
			)
	for (const [direction, arrow] of [
		[-1, '◀'],
		[1, '▶'],
	] as const)
		stepIds.push(
			add(
				`input_step_${direction > 0 ? 'next' : 'previous'}`,
				button(
					`${direction > 0 ? 'Next' : 'Previous'} input on the selected window`,
					`${arrow} IN\\nW${v('selected_window')}: ${v('selected_window_input')}`,
					[{ actionId: 'input_step', options: { direction, window: 0 } }],
					[],
					{ size: '7' },
				),
			),
		)
	add(
		'select_window',
		button(
			'Select window W for the input step buttons',
			'SEL\\nW$(local:window)',
			[{ actionId: 'select_window', options: { window: local('window') } }],
			[
				{
					feedbackId: 'window_selected',
					options: { window: local('window') },
					style: { bgcolor: YELLOW, color: BLACK },
				},
			],
			{ bgcolor: GREY },
			[variable('window', 1)],
		),
	)

	// A window's label on its tally colour.
	add(
		'tally_window',
		button(
			'Window W: its UMD text on its tally colour',
			`W$(local:window)\\n$(${label}:window_$(local:window)_umd_text)`,
			[],
			TALLIES.map((t) => ({
				feedbackId: 'window_tally',
				options: { window: local('window'), tally: t.id },
				style:
					t.id === 'red'
						? { bgcolor: RED, color: WHITE }
						: { bgcolor: t.id === 'green' ? GREEN : YELLOW, color: BLACK },
			})),
			{ bgcolor: GREY },
			[variable('window', 1)],
		),
	)
	const windowTemplate = (id: string, name: string, presetId: string) => ({
		id,
		type: 'template' as const,
		name,
		presetId,
		templateVariableName: 'window',
		templateValues: N.map((window) => ({ name: `Window ${window}`, value: window })),
	})

	const switcherIds = [
		...N.map((n) =>
			add(
				`switcher_output_${n}`,
				button(
					`Select output ${n}`,
					`OUT ${n}\\n${v(`output_${n}_input`)}`,
					[{ actionId: 'switcher_select_output', options: { output: n } }],
					[
						{
							feedbackId: 'switcher_output_selected',
							options: { output: n },
							style: { bgcolor: YELLOW, color: BLACK },
						},
					],
					{ bgcolor: GREY },
				),
			),
		),
		...N.map((n) =>
			add(
				`switcher_input_${n}`,
				button(
					`Route input ${n} to the selected output`,
					`IN ${n}`,
					[{ actionId: 'switcher_route_input', options: { input: n } }],
					[
						{
							feedbackId: 'switcher_input_on_selected',
							options: { input: n },
							style: { bgcolor: GREEN, color: WHITE },
						},
						{ feedbackId: 'switcher_input_pending', options: { input: n }, style: { bgcolor: YELLOW, color: BLACK } },
					],
				),
			),
		),
		add(
			'switcher_take',
			button('Take', 'TAKE', [{ actionId: 'switcher_take', options: { ensureMode: true } }], [], { bgcolor: RED }),
		),
		add('switcher_clear', button('Clear', 'CLEAR', [{ actionId: 'switcher_clear', options: {} }])),
		add('switcher_one_to_one', button('One to one', '1:1', [{ actionId: 'one_to_one', options: {} }])),
	]

	const presetIds: string[] = []
	for (const preset of [1, 2]) {
		presetIds.push(
			add(
				`load_preset_${preset}`,
				button(
					`Load custom preset ${preset}`,
					`LOAD\\nCUSTOM ${preset}`,
					[{ actionId: 'load_preset', options: { preset } }],
					[],
					{
						bgcolor: BLUE,
					},
				),
			),
			add(
				`save_preset_${preset}`,
				button(`Save as custom preset ${preset}`, `SAVE\\nCUSTOM ${preset}`, [
					{ actionId: 'save_preset', options: { preset } },
				]),
			),
		)
	}
	presetIds.push(
		add(
			'load_default',
			button('Load the factory default', 'FACTORY\\nDEFAULT', [{ actionId: 'load_default', options: {} }]),
		),
	)

	const deviceIds = [
		add(
			'device_lock',
			button(
				'Front panel lock (toggle)',
				'LOCK',
				[{ actionId: 'lock', options: { state: 'toggle' } }],
				[{ feedbackId: 'device_switch', options: { what: 'lock' }, style: { bgcolor: RED, color: WHITE } }],
			),
		),
		...(['multiviewer', 'switcher'] as const).map((mode) =>
			add(
				`device_mode_${mode}`,
				button(
					`Work mode: ${mode}`,
					mode === 'switcher' ? 'SWITCHER' : 'MULTI\\nVIEWER',
					[{ actionId: 'work_mode', options: { mode } }],
					[{ feedbackId: 'work_mode', options: { mode }, style: { bgcolor: BLUE, color: WHITE } }],
				),
			),
		),
		...(
			[
				['umd_all', 'UMD\\nALL'],
				['meter_all', 'METERS\\nALL'],
				['format_status', 'FORMAT\\nSTATUS'],
				['timecode', 'TIME\\nCODE'],
			] as const
		).map(([what, text]) =>
			add(
				`device_${what}`,
				button(
					`${what.replace('_', ' ')} (toggle)`,
					text,
					[{ actionId: what, options: { state: 'toggle' } }],
					[{ feedbackId: 'device_switch', options: { what }, style: { bgcolor: GREEN, color: WHITE } }],
				),
			),
		),
		add(
			'device_status',
			button(
				'Device name, layout and link',
				`${v('device_name')}\\n${v('layout_name')}\\n${v('link_state')} ${v('changes_waiting')}`,
				[],
				[],
				{ size: '7' },
			),
		),
	]

	const structure: CompanionPresetSection<ModuleTypes>[] = [
		{
			id: 'layout',
			name: 'Layout',
			description: 'One button per layout mode, lit while the device shows it.',
			definitions: layoutGroups,
		},
		{
			id: 'route-grid',
			name: 'Window × input',
			description:
				'Route input I to window W (to output W in switcher mode); each button is lit while its route is live.',
			definitions: gridGroups,
		},
		{
			id: 'steps',
			name: 'Step',
			description:
				'Next and previous layout (within the family, every mode, family to family) and input on the selected window.',
			definitions: [
				{ id: 'step_buttons', type: 'simple', name: 'Step buttons', presets: stepIds },
				windowTemplate('select_window', 'Select the window', 'select_window'),
			],
		},
		{
			id: 'tally',
			name: 'Tally',
			description: "Each window's UMD text on its tally colour (red, green, amber).",
			definitions: [windowTemplate('tally_windows', 'Windows', 'tally_window')],
		},
		{ id: 'switcher', name: 'Switcher', definitions: switcherIds },
		{ id: 'presets', name: 'Presets', definitions: presetIds },
		{ id: 'device', name: 'Device', definitions: deviceIds },
	]
	return [structure, presets]
}
