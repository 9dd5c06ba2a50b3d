// What the step buttons and the route grid read of the device's state: the
// input live on a window (an output in switcher mode), and the layout or
// input one step on.

import type { DeviceStatus } from './protocol/status.js'
import { LAYOUT_CODES, LAYOUT_FAMILIES, layoutFamilyOf } from './protocol/tables.js'

/** The input on window `n` in multi-viewer mode, on output `n` in switcher mode. */
export function liveInput(status: DeviceStatus, n: number): number | undefined {
	return status.switcherMode ? status.switcher[n - 1] : status.windows[n - 1]?.source
}

/** `family`: the modes of the current family; `all`: every mode, family after family; `families`: the first mode of each family. */
export type LayoutScope = 'family' | 'all' | 'families'

const step = <T>(list: readonly T[], index: number, by: number): T =>
	list[(((index + by) % list.length) + list.length) % list.length]

/** The layout `by` steps (+1 next, -1 previous) from `code`, wrapping around. */
export function layoutStep(code: number, by: number, scope: LayoutScope): number {
	const family = layoutFamilyOf(code) ?? LAYOUT_FAMILIES[0]
	switch (scope) {
		case 'family': {
			const codes = LAYOUT_CODES.filter((c) => c >= family.firstCode && c <= family.lastCode)
			return step(codes, Math.max(0, codes.indexOf(code)), by)
		}
		case 'families': {
			const firsts = LAYOUT_FAMILIES.map((f) => f.firstCode)
			return step(firsts, LAYOUT_FAMILIES.indexOf(family), by)
		}
		default:
			return step(LAYOUT_CODES, Math.max(0, LAYOUT_CODES.indexOf(code)), by)
	}
}

/** The input `by` steps from `input` among 1-16, wrapping around. */
export function inputStep(input: number, by: number): number {
	return step(
		Array.from({ length: 16 }, (_, i) => i + 1),
		input - 1,
		by,
	)
}
