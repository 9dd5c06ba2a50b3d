// The actions: every setting of the controller, as buttons send them, and the
// switcher workflow (select an output, route an input, Take or Clear). Each
// setting is built as the controller's command words and goes through the
// controller's checks and encoders (protocol/commands.ts).

import type {
	CompanionActionDefinition,
	CompanionActionDefinitions,
	CompanionOptionValues,
} from '@companion-module/base'
import type { DeviceStatus } from './protocol/status.js'
import { inputStep, layoutStep, liveInput, type LayoutScope } from './steps.js'
import type { SwitcherSelection } from './switcher.js'
import type { LogLevel } from './types.js'
import {
	channelPairChoices,
	directionField,
	SWITCHES,
	colorChoices,
	colorKindChoices,
	dropdown,
	formatChoices,
	inputField,
	layoutChoices,
	outputField,
	stateField,
	windowField,
	word,
	num,
} from './options.js'

export interface ActionContext {
	/** The device's state as last read, or null before the first answer. */
	status(): DeviceStatus | null
	readonly switcher: SwitcherSelection
	/** Checks and queues the commands (all or none); false when one is refused (logged). */
	commands(list: string[][]): boolean
	/** The switcher selection changed: variables and feedbacks follow. */
	switcherChanged(): void
	log(level: LogLevel, message: string): void
}

/** "on" or "off" for a state option; a toggle inverts `current`. */
function onOff(options: CompanionOptionValues, current: boolean | undefined): string {
	const state = word(options, 'state')
	if (state === 'toggle') return current ? 'off' : 'on'
	return state
}

// The definitions as built (their ids typed): ActionId and the presets follow them.
function build(ctx: ActionContext) {
	const one = (...words: string[]): void => {
		ctx.commands([words])
	}
	const defs = {
		layout: {
			name: 'Layout: set mode',
			options: [dropdown('layout', 'Layout', layoutChoices(), 160)],
			callback: ({ options }) => one('layout', word(options, 'layout')),
		},
		layout_step: {
			name: 'Layout: next or previous mode',
			options: [
				directionField(),
				dropdown('scope', 'Through', [
					{ id: 'family', label: 'The modes of the current family (same number of windows)' },
					{ id: 'all', label: 'Every mode, family after family' },
					{ id: 'families', label: 'The families (the first mode of each)' },
				]),
			],
			callback: ({ options }) => {
				const status = ctx.status()
				if (!status) return ctx.log('warn', 'Layout step: the layout is not known yet (no answer from the device)')
				one(
					'layout',
					String(layoutStep(status.layout, num(options, 'direction'), word(options, 'scope') as LayoutScope)),
				)
			},
		},
		window_input: {
			name: 'Multiviewer: show input in window',
			options: [inputField(), windowField()],
			callback: ({ options }) => one('route', word(options, 'input'), word(options, 'window')),
		},
		output_input: {
			name: 'Switcher: route input to output now',
			options: [inputField(), outputField()],
			callback: ({ options }) => one('switch', word(options, 'input'), word(options, 'output')),
		},
		route_live: {
			name: 'Route input to window N (to output N in switcher mode)',
			description:
				'The route grid: the same command sets a window in multi-viewer mode and an output in switcher mode.',
			options: [inputField(), windowField('Window (output in switcher mode)')],
			callback: ({ options }) => one('route', word(options, 'input'), word(options, 'window')),
		},
		select_window: {
			name: 'Select the window the input step buttons change',
			options: [windowField()],
			callback: ({ options }) => {
				ctx.switcher.window = num(options, 'window')
				ctx.switcherChanged()
			},
		},
		input_step: {
			name: 'Next or previous input on a window (output in switcher mode)',
			options: [
				directionField(),
				dropdown(
					'window',
					'Window',
					[
						{ id: 0, label: 'The selected window' },
						...Array.from({ length: 16 }, (_, i) => ({ id: i + 1, label: `Window ${i + 1}` })),
					],
					0,
				),
			],
			callback: ({ options }) => {
				const status = ctx.status()
				const window = num(options, 'window') || ctx.switcher.window
				const input = status ? liveInput(status, window) : undefined
				if (input === undefined)
					return ctx.log('warn', 'Input step: the routing is not known yet (no answer from the device)')
				one('route', String(inputStep(input, num(options, 'direction'))), String(window))
			},
		},
		one_to_one: {
			name: 'Switcher: one to one (input N to output N)',
			options: [],
			callback: () => one('one-to-one'),
		},
		work_mode: {
			name: 'Work mode: multiviewer or switcher',
			options: [
				dropdown('mode', 'Mode', [
					{ id: 'multiviewer', label: 'Multiviewer' },
					{ id: 'switcher', label: 'Switcher' },
					{ id: 'toggle', label: 'Toggle' },
				]),
			],
			callback: ({ options }) => {
				let mode = word(options, 'mode')
				if (mode === 'toggle') mode = ctx.status()?.switcherMode ? 'multiviewer' : 'switcher'
				one('work-mode', mode)
			},
		},
		umd: {
			name: 'UMD: label of a window on/off',
			options: [windowField(), stateField()],
			callback: ({ options }) => {
				const window = num(options, 'window')
				one('umd', word(options, 'window'), onOff(options, ctx.status()?.windows[window - 1]?.umd))
			},
		},
		umd_text: {
			name: 'UMD: text of a window',
			options: [
				windowField(),
				{ type: 'textinput', id: 'text', label: 'Text (at most 8 characters)', default: '', useVariables: true },
			],
			callback: ({ options }) => one('umd-text', word(options, 'window'), word(options, 'text')),
		},
		meter: {
			name: 'Audio: meter of a window on/off',
			options: [windowField(), stateField()],
			callback: ({ options }) => {
				const window = num(options, 'window')
				one('meter', word(options, 'window'), onOff(options, ctx.status()?.windows[window - 1]?.audioMeter))
			},
		},
		channel: {
			name: 'Audio: channel pair of a window',
			options: [windowField(), dropdown('pair', 'Channels', channelPairChoices(), 0)],
			callback: ({ options }) => one('channel', word(options, 'window'), word(options, 'pair')),
		},
		audio_source: {
			name: 'Audio: output source',
			options: [
				dropdown(
					'source',
					'Source',
					[
						{ id: 0, label: 'None' },
						...Array.from({ length: 16 }, (_, i) => ({ id: i + 1, label: `Window ${i + 1}` })),
					],
					0,
				),
			],
			callback: ({ options }) => one('audio-source', word(options, 'source')),
		},
		color: {
			name: 'Colours: UMD, format status or time code colour',
			options: [
				dropdown('kind', 'What', colorKindChoices()),
				dropdown(
					'window',
					'Window',
					[
						{ id: 0, label: 'All windows' },
						...Array.from({ length: 16 }, (_, i) => ({ id: i + 1, label: `Window ${i + 1}` })),
					],
					0,
				),
				dropdown('color', 'Colour', colorChoices(), 7),
			],
			callback: ({ options }) => one('color', word(options, 'kind'), word(options, 'window'), word(options, 'color')),
		},
		output_format: {
			name: 'Output video format',
			options: [dropdown('format', 'Format', formatChoices())],
			callback: ({ options }) => one('output-format', word(options, 'format')),
		},
		device_name: {
			name: 'Device name',
			options: [
				{ type: 'textinput', id: 'name', label: 'Name (at most 32 characters)', default: '', useVariables: true },
			],
			callback: ({ options }) => one('name', word(options, 'name')),
		},
		save_preset: {
			name: 'Presets: save as custom preset',
			options: [
				dropdown(
					'preset',
					'Preset',
					[
						{ id: 1, label: 'Custom 1' },
						{ id: 2, label: 'Custom 2' },
					],
					1,
				),
			],
			callback: ({ options }) => one('save-preset', word(options, 'preset')),
		},
		load_preset: {
			name: 'Presets: load custom preset',
			options: [
				dropdown(
					'preset',
					'Preset',
					[
						{ id: 1, label: 'Custom 1' },
						{ id: 2, label: 'Custom 2' },
					],
					1,
				),
			],
			callback: ({ options }) => one('load-preset', word(options, 'preset')),
		},
		load_default: {
			name: 'Presets: load the factory default',
			options: [],
			callback: () => one('load-default'),
		},
		switcher_select_output: {
			name: 'Switcher: select output',
			options: [outputField()],
			callback: ({ options }) => {
				ctx.switcher.selectOutput(num(options, 'output'))
				ctx.switcherChanged()
			},
		},
		switcher_route_input: {
			name: 'Switcher: route input to the selected output (pending until Take)',
			options: [inputField()],
			callback: ({ options }) => {
				if (!ctx.switcher.routeInput(num(options, 'input'))) {
					ctx.log('warn', 'Switcher: select an output before routing an input to it')
					return
				}
				ctx.switcherChanged()
			},
		},
		switcher_take: {
			name: 'Switcher: Take (send the pending routes)',
			options: [
				{
					type: 'checkbox',
					id: 'ensureMode',
					label: 'Put the device in switcher mode first when it is not',
					default: true,
				},
			],
			callback: ({ options }) => {
				const routes = ctx.switcher.take()
				ctx.switcherChanged()
				if (routes.length === 0) return
				const list = routes.map(([output, input]) => ['switch', String(input), String(output)])
				// The route command sets outputs only in switcher mode; in multi-viewer
				// mode it would set windows.
				if (!ctx.status()?.switcherMode) {
					if (options.ensureMode) list.unshift(['work-mode', 'switcher'])
					else ctx.log('warn', 'Switcher: the device is not in switcher mode; the routes set its windows')
				}
				ctx.commands(list)
			},
		},
		switcher_clear: {
			name: 'Switcher: Clear (drop the pending routes and the selection)',
			options: [],
			callback: () => {
				ctx.switcher.clear()
				ctx.switcherChanged()
			},
		},
	} satisfies CompanionActionDefinitions
	const switches = Object.fromEntries(
		SWITCHES.map(({ id, command, label, field }): [string, CompanionActionDefinition] => [
			id,
			{
				name: `${label} on/off`,
				options: [stateField()],
				callback: ({ options }) => one(command, onOff(options, ctx.status()?.[field])),
			},
		]),
	) as Record<(typeof SWITCHES)[number]['id'], CompanionActionDefinition>
	return { ...defs, ...switches }
}

export type ActionId = keyof ReturnType<typeof build>

export function actionDefinitions(
	ctx: ActionContext,
): CompanionActionDefinitions<Record<ActionId, { options: CompanionOptionValues }>> {
	return build(ctx)
}
