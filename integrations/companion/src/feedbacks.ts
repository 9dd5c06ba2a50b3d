// The feedbacks, one row each: what the device reports (layout and its
// family, routing, what a window shows, its colours and tally, the device's
// switches, work mode) and what the buttons selected. Each row's test is a
// pure function of the state, so the same functions serve Companion and the
// tests. A label or meter lights while it is on screen: its master switch and
// the window's own switch are both on, as the panel and the controller show it.

import {
	combineRgb,
	type CompanionBooleanFeedbackDefinition,
	type CompanionFeedbackButtonStyleResult,
	type CompanionFeedbackDefinitions,
	type CompanionOptionValues,
	type SomeCompanionFeedbackInputField,
} from '@companion-module/base'
import { LAYOUT_ICONS } from './generated/icons.js'
import {
	colorChoices,
	colorKindChoices,
	dropdown,
	familyChoices,
	inputField,
	layoutChoices,
	num,
	outputField,
	switchChoices,
	SWITCHES,
	TALLIES,
	tallyChoices,
	windowField,
	word,
} from './options.js'
import { meterShown, umdShown, type DeviceStatus, type WindowStatus } from './protocol/status.js'
import { COLOR_KINDS, layoutFamilyOf } from './protocol/tables.js'
import { liveInput } from './steps.js'
import type { SwitcherSelection } from './switcher.js'

export interface FeedbackState {
	status: DeviceStatus | null
	switcher: SwitcherSelection
}

type Test = (options: CompanionOptionValues, state: FeedbackState) => boolean

export const WHITE = combineRgb(255, 255, 255)
export const BLACK = combineRgb(0, 0, 0)
export const GREEN = combineRgb(0, 150, 60)
export const RED = combineRgb(200, 0, 0)
export const YELLOW = combineRgb(230, 180, 0)
export const BLUE = combineRgb(0, 90, 200)

const lit = (bgcolor: number, color = WHITE): CompanionFeedbackButtonStyleResult => ({ bgcolor, color })

// What a window shows: its own switch under the master switch.
const SHOWN: Record<string, (s: DeviceStatus, window: number) => boolean> = { umd: umdShown, meter: meterShown }

const windowOf = (o: CompanionOptionValues, s: DeviceStatus | null): WindowStatus | undefined =>
	s?.windows[num(o, 'window') - 1]

const modeField = dropdown('mode', 'Mode', [
	{ id: 'multiviewer', label: 'Multiviewer' },
	{ id: 'switcher', label: 'Switcher' },
])

interface FeedbackRow {
	id: string
	name: string
	description?: string
	style: CompanionFeedbackButtonStyleResult
	options: SomeCompanionFeedbackInputField[]
	test: Test
}

// Keeps each row's id as its literal (FeedbackId).
const table = <const T extends readonly FeedbackRow[]>(rows: T): T => rows

const ROWS = table([
	{
		id: 'layout',
		name: 'Layout is mode N',
		description: 'Lit while the device shows this layout; the layout presets light their picture with it.',
		style: lit(GREEN),
		options: [dropdown('layout', 'Layout', layoutChoices(), 160)],
		test: (o, { status }) => status?.layout === num(o, 'layout'),
	},
	{
		id: 'layout_family',
		name: 'Layout shows N windows (any mode of the family)',
		style: lit(GREEN),
		options: [dropdown('windows', 'Windows', familyChoices(), 4)],
		test: (o, { status }) => status !== null && layoutFamilyOf(status.layout)?.windows === num(o, 'windows'),
	},
	{
		id: 'window_input',
		name: 'Multiviewer: window N shows input M',
		style: lit(GREEN),
		options: [windowField(), inputField()],
		test: (o, { status }) => windowOf(o, status)?.source === num(o, 'input'),
	},
	{
		id: 'output_input',
		name: 'Switcher: output N has input M',
		style: lit(GREEN),
		options: [outputField(), inputField()],
		test: (o, { status }) => status?.switcher[num(o, 'output') - 1] === num(o, 'input'),
	},
	{
		id: 'route_live',
		name: 'Route live: input M on window N (on output N in switcher mode)',
		description: 'Lit while the route the grid buttons set is live, in either work mode.',
		style: lit(RED),
		options: [windowField('Window (output in switcher mode)'), inputField()],
		test: (o, { status }) => status !== null && liveInput(status, num(o, 'window')) === num(o, 'input'),
	},
	{
		id: 'window_shows',
		name: 'Window N shows its UMD label or audio meter',
		description: "Lit while it is on screen: the master switch and the window's own switch both on.",
		style: lit(GREEN),
		options: [
			windowField(),
			dropdown('what', 'What', [
				{ id: 'umd', label: 'UMD label' },
				{ id: 'meter', label: 'Audio meter' },
			]),
		],
		test: (o, { status }) => status !== null && SHOWN[word(o, 'what')]?.(status, num(o, 'window')) === true,
	},
	{
		id: 'window_color',
		name: 'Window N: a colour equals …',
		style: lit(BLUE),
		options: [
			windowField(),
			dropdown('kind', 'Which colour', colorKindChoices()),
			dropdown('color', 'Equals', colorChoices(), 2),
		],
		test: (o, { status }) => {
			const kind = COLOR_KINDS.find((k) => k.name === word(o, 'kind'))
			const w = windowOf(o, status)
			return kind !== undefined && w !== undefined && w[kind.key] === num(o, 'color')
		},
	},
	{
		id: 'window_tally',
		name: 'Window N is in tally red, green or amber (UMD background)',
		description: 'The UMD background the gateway gives a tally: red, green or yellow.',
		style: lit(RED),
		options: [windowField(), dropdown('tally', 'Tally', tallyChoices(), 'red')],
		test: (o, { status }) =>
			windowOf(o, status)?.umdBackgroundColor === TALLIES.find((t) => t.id === word(o, 'tally'))?.background,
	},
	{
		id: 'device_switch',
		name: 'Device switch is on (labels, meters, alarm, borders, format status, time code, lock)',
		style: lit(GREEN),
		options: [dropdown('what', 'Switch', switchChoices(), 'format_status')],
		test: (o, { status }) => {
			const sw = SWITCHES.find((s) => s.id === word(o, 'what'))
			return status !== null && sw !== undefined && status[sw.field]
		},
	},
	{
		id: 'work_mode',
		name: 'Work mode is …',
		style: lit(BLUE),
		options: [modeField],
		test: (o, { status }) => status !== null && status.switcherMode === (word(o, 'mode') === 'switcher'),
	},
	{
		id: 'window_selected',
		name: 'Window N is selected (for the input step buttons)',
		style: lit(YELLOW, BLACK),
		options: [windowField()],
		test: (o, { switcher }) => switcher.window === num(o, 'window'),
	},
	{
		id: 'switcher_output_selected',
		name: 'Switcher: output N is selected',
		style: lit(YELLOW, BLACK),
		options: [outputField()],
		test: (o, { switcher }) => switcher.output === num(o, 'output'),
	},
	{
		id: 'switcher_input_pending',
		name: 'Switcher: input M is pending for the selected output',
		style: lit(YELLOW, BLACK),
		options: [inputField()],
		test: (o, { switcher }) => switcher.pendingInput() === num(o, 'input'),
	},
	{
		id: 'switcher_input_on_selected',
		name: 'Switcher: the selected output has input M',
		style: lit(GREEN),
		options: [inputField()],
		test: (o, { status, switcher }) =>
			switcher.output !== null && status?.switcher[switcher.output - 1] === num(o, 'input'),
	},
])

export type FeedbackId = (typeof ROWS)[number]['id']

/** Feedback id → whether it holds for these options and this state. */
export const FEEDBACK_TESTS: Record<string, Test> = Object.fromEntries(ROWS.map((r) => [r.id, r.test]))

export const FEEDBACK_IDS: FeedbackId[] = ROWS.map((r) => r.id)

/** The feedbacks that follow what the buttons select (checked when the selection changes). */
export const SELECTION_FEEDBACKS: readonly [FeedbackId, ...FeedbackId[]] = [
	'window_selected',
	'switcher_output_selected',
	'switcher_input_pending',
	'switcher_input_on_selected',
]

export function feedbackDefinitions(
	state: () => FeedbackState,
): CompanionFeedbackDefinitions<Record<FeedbackId, { type: 'boolean'; options: CompanionOptionValues }>> {
	const defs = {} as Record<FeedbackId, CompanionBooleanFeedbackDefinition>
	for (const r of ROWS as readonly (FeedbackRow & { id: FeedbackId })[])
		defs[r.id] = {
			type: 'boolean',
			name: r.name,
			description: r.description,
			defaultStyle: r.style,
			options: r.options,
			callback: ({ options }) => r.test(options, state()),
		}
	return defs
}

/** The lit picture of a layout button (for the layout feedback in presets). */
export function layoutIcon(code: number, lit: boolean): string | undefined {
	const icons = LAYOUT_ICONS[code]
	return lit ? icons?.on : icons?.off
}
