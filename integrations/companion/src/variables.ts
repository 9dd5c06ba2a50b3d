// The variables: the device's name, layout, routing and UMD texts, the link
// state and the switcher selection.

import type { CompanionVariableDefinition, CompanionVariableValues } from '@companion-module/base'
import type { LinkState } from './device/link.js'
import type { DeviceStatus } from './protocol/status.js'
import { layoutName } from './protocol/tables.js'
import type { SwitcherSelection } from './switcher.js'

const N = Array.from({ length: 16 }, (_, i) => i + 1)

export function variableDefinitions(): CompanionVariableDefinition[] {
	return [
		{ variableId: 'device_name', name: 'Device name' },
		{ variableId: 'layout_code', name: 'Layout code' },
		{ variableId: 'layout_name', name: 'Layout name' },
		{ variableId: 'work_mode', name: 'Work mode (multiviewer or switcher)' },
		{ variableId: 'locked', name: 'Front panel locked (true or false)' },
		{ variableId: 'link_state', name: 'Link state (online, stale, offline or none)' },
		...N.map((n) => ({ variableId: `window_${n}_input`, name: `Window ${n}: input` })),
		...N.map((n) => ({ variableId: `window_${n}_umd_text`, name: `Window ${n}: UMD text` })),
		...N.map((n) => ({ variableId: `output_${n}_input`, name: `Output ${n}: input` })),
		{ variableId: 'selected_output', name: 'Switcher: selected output' },
		{ variableId: 'pending_input', name: 'Switcher: input pending for the selected output' },
	]
}

export function statusValues(s: DeviceStatus | null): CompanionVariableValues {
	if (!s) return {}
	const values: CompanionVariableValues = {
		device_name: s.name,
		layout_code: s.layout,
		layout_name: layoutName(s.layout),
		work_mode: s.switcherMode ? 'switcher' : 'multiviewer',
		locked: s.locked,
	}
	for (const n of N) {
		values[`window_${n}_input`] = s.windows[n - 1].source
		values[`window_${n}_umd_text`] = s.windows[n - 1].umdText
		values[`output_${n}_input`] = s.switcher[n - 1]
	}
	return values
}

export function linkValues(state: LinkState): CompanionVariableValues {
	return { link_state: state }
}

export function switcherValues(sel: SwitcherSelection): CompanionVariableValues {
	return { selected_output: sel.output ?? '', pending_input: sel.pendingInput() ?? '' }
}
