// The feedbacks: what the device reports (layout, routing, UMD labels and
// audio meters, lock, work mode) and the switcher selection. Each is a pure
// test of the state, so the same functions serve Companion and the tests.
// A label or meter lights while it is on screen: its master switch and the
// window's own switch are both on, as the panel and the controller show it.

import { combineRgb, type CompanionFeedbackDefinitions, type CompanionOptionValues } from '@companion-module/base'
import { LAYOUT_ICONS } from './generated/icons.js'
import { dropdown, inputField, layoutChoices, num, outputField, windowField, word } from './options.js'
import { meterShown, umdShown, type DeviceStatus } from './protocol/status.js'
import type { SwitcherSelection } from './switcher.js'

export interface FeedbackState {
	status: DeviceStatus | null
	switcher: SwitcherSelection
}

type Test = (options: CompanionOptionValues, state: FeedbackState) => boolean

/** Feedback id → whether it holds for these options and this state. */
export const FEEDBACK_TESTS: Record<string, Test> = {
	layout: (o, { status }) => status?.layout === num(o, 'code'),
	window_input: (o, { status }) => status?.windows[num(o, 'window') - 1]?.source === num(o, 'input'),
	output_input: (o, { status }) => status?.switcher[num(o, 'output') - 1] === num(o, 'input'),
	umd_on: (o, { status }) => status !== null && umdShown(status, num(o, 'window')),
	meter_on: (o, { status }) => status !== null && meterShown(status, num(o, 'window')),
	locked: (_o, { status }) => status?.locked === true,
	work_mode: (o, { status }) => status !== null && status.switcherMode === (word(o, 'mode') === 'switcher'),
	switcher_output_selected: (o, { switcher }) => switcher.output === num(o, 'output'),
	switcher_input_pending: (o, { switcher }) => switcher.pendingInput() === num(o, 'input'),
	switcher_input_on_selected: (o, { status, switcher }) =>
		switcher.output !== null && status?.switcher[switcher.output - 1] === num(o, 'input'),
}

const WHITE = combineRgb(255, 255, 255)
const BLACK = combineRgb(0, 0, 0)
const GREEN = combineRgb(0, 150, 60)
const RED = combineRgb(200, 0, 0)
const YELLOW = combineRgb(230, 180, 0)
const BLUE = combineRgb(0, 90, 200)

export function feedbackDefinitions(state: () => FeedbackState): CompanionFeedbackDefinitions {
	const test =
		(id: string) =>
		({ options }: { options: CompanionOptionValues }): boolean =>
			FEEDBACK_TESTS[id](options, state())
	return {
		layout: {
			type: 'boolean',
			name: 'Layout is mode N',
			description: 'Lit while the device shows this layout; the layout presets light their picture with it.',
			defaultStyle: { bgcolor: GREEN, color: WHITE },
			options: [dropdown('code', 'Layout', layoutChoices(), 160)],
			callback: test('layout'),
		},
		window_input: {
			type: 'boolean',
			name: 'Multiviewer: window N shows input M',
			defaultStyle: { bgcolor: GREEN, color: WHITE },
			options: [windowField(), inputField()],
			callback: test('window_input'),
		},
		output_input: {
			type: 'boolean',
			name: 'Switcher: output N has input M',
			defaultStyle: { bgcolor: GREEN, color: WHITE },
			options: [outputField(), inputField()],
			callback: test('output_input'),
		},
		umd_on: {
			type: 'boolean',
			name: 'UMD: label of window N is shown',
			description: "Lit while the label is on screen: all labels on and the window's own label on.",
			defaultStyle: { bgcolor: GREEN, color: WHITE },
			options: [windowField()],
			callback: test('umd_on'),
		},
		meter_on: {
			type: 'boolean',
			name: 'Audio: meter of window N is shown',
			description: "Lit while the meter is on screen: all meters on and the window's own meter on.",
			defaultStyle: { bgcolor: GREEN, color: WHITE },
			options: [windowField()],
			callback: test('meter_on'),
		},
		locked: {
			type: 'boolean',
			name: 'Front panel is locked',
			defaultStyle: { bgcolor: RED, color: WHITE },
			options: [],
			callback: test('locked'),
		},
		work_mode: {
			type: 'boolean',
			name: 'Work mode is …',
			defaultStyle: { bgcolor: BLUE, color: WHITE },
			options: [
				dropdown('mode', 'Mode', [
					{ id: 'multiviewer', label: 'Multiviewer' },
					{ id: 'switcher', label: 'Switcher' },
				]),
			],
			callback: test('work_mode'),
		},
		switcher_output_selected: {
			type: 'boolean',
			name: 'Switcher: output N is selected',
			defaultStyle: { bgcolor: YELLOW, color: BLACK },
			options: [outputField()],
			callback: test('switcher_output_selected'),
		},
		switcher_input_pending: {
			type: 'boolean',
			name: 'Switcher: input M is pending for the selected output',
			defaultStyle: { bgcolor: YELLOW, color: BLACK },
			options: [inputField()],
			callback: test('switcher_input_pending'),
		},
		switcher_input_on_selected: {
			type: 'boolean',
			name: 'Switcher: the selected output has input M',
			defaultStyle: { bgcolor: GREEN, color: WHITE },
			options: [inputField()],
			callback: test('switcher_input_on_selected'),
		},
	}
}

/** The lit picture of a layout button (for the layout feedback in presets). */
export function layoutIcon(code: number, lit: boolean): string | undefined {
	const icons = LAYOUT_ICONS[code]
	return lit ? icons?.on : icons?.off
}
