// The variables: the device's name, layout, routing, UMD texts and each
// window's colours and tally, the link state with the changes waiting for
// the device, and what the buttons selected. Per-window variables come from
// one table walked for every window.

import type { CompanionVariableDefinitions, CompanionVariableValues } from '@companion-module/base'
import type { LinkState } from './device/link.js'
import { kindId, tallyOf } from './options.js'
import type { DeviceStatus, WindowStatus } from './protocol/status.js'
import { COLOR_KINDS, COLOR_NAMES, layoutFamilyOf, layoutName } from './protocol/tables.js'
import { liveInput } from './steps.js'
import type { SwitcherSelection } from './switcher.js'

const N = Array.from({ length: 16 }, (_, i) => i + 1)

// Per window: the id's tail, its name and its value.
const WINDOW_VALUES: Array<[string, string, (w: WindowStatus) => string | number]> = [
	['input', 'input', (w) => w.source],
	['umd_text', 'UMD text', (w) => w.umdText],
	...COLOR_KINDS.map((k): [string, string, (w: WindowStatus) => string] => [
		`${kindId(k.name)}_color`,
		`${k.label} colour`,
		(w) => COLOR_NAMES[w[k.key]] ?? String(w[k.key]),
	]),
	['tally', 'tally (red, green, amber or empty)', (w) => tallyOf(w.umdBackgroundColor)],
]

export function variableDefinitions(): CompanionVariableDefinitions {
	const defs: CompanionVariableDefinitions = {
		device_name: { name: 'Device name' },
		layout_code: { name: 'Layout code' },
		layout_name: { name: 'Layout name' },
		layout_windows: { name: 'Windows of the layout family' },
		work_mode: { name: 'Work mode (multiviewer or switcher)' },
		locked: { name: 'Front panel locked (true or false)' },
		link_state: { name: 'Link state (online, stale, offline or none)' },
		changes_waiting: { name: 'Changes kept until the device answers' },
		selected_output: { name: 'Switcher: selected output' },
		pending_input: { name: 'Switcher: input pending for the selected output' },
		selected_window: { name: 'Window the input step buttons change' },
		selected_window_input: { name: 'Input live on the selected window (output in switcher mode)' },
	}
	for (const n of N) {
		for (const [tail, name] of WINDOW_VALUES) defs[`window_${n}_${tail}`] = { name: `Window ${n}: ${name}` }
		defs[`output_${n}_input`] = { name: `Output ${n}: input` }
	}
	return defs
}

export function statusValues(s: DeviceStatus | null): CompanionVariableValues {
	if (!s) return {}
	const values: CompanionVariableValues = {
		device_name: s.name,
		layout_code: s.layout,
		layout_name: layoutName(s.layout),
		layout_windows: layoutFamilyOf(s.layout)?.windows ?? '',
		work_mode: s.switcherMode ? 'switcher' : 'multiviewer',
		locked: s.locked,
	}
	for (const n of N) {
		for (const [tail, , value] of WINDOW_VALUES) values[`window_${n}_${tail}`] = value(s.windows[n - 1])
		values[`output_${n}_input`] = s.switcher[n - 1]
	}
	return values
}

export function linkValues(state: LinkState, waiting: number): CompanionVariableValues {
	return { link_state: state, changes_waiting: waiting }
}

export function selectionValues(sel: SwitcherSelection, status: DeviceStatus | null): CompanionVariableValues {
	return {
		selected_output: sel.output ?? '',
		pending_input: sel.pendingInput() ?? '',
		selected_window: sel.window,
		selected_window_input: (status && liveInput(status, sel.window)) ?? '',
	}
}
