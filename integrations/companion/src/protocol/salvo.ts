// Salvo files of the controller (`lv4420ctl salvo take FILE`): routes taken
// together, optionally with a working mode, a layout and window labels:
//     {"mode": "multiviewer", "layout": 92,
//      "routes": [{"output": 1, "input": 5}, ...],
//      "labels": [{"window": 1, "text": "CAM 1"}, ...]}
// Read with the controller's checks and messages, sent as its frames in the
// same order: mode, layout, routes, labels.

import * as enc from './encoders.js'
import { isLayoutCode, layoutCodesText, MAX_UMD_TEXT_CHARS } from './tables.js'
import { escapedText, textFault } from './text.js'

const PORTS = 16
const KEYS = ['mode', 'layout', 'routes', 'labels']

/** A whole number in lo..hi, or -1. */
function wholeNumber(value: unknown, lo: number, hi: number): number {
	return typeof value === 'number' && Number.isInteger(value) && value >= lo && value <= hi ? value : -1
}

// The objects of the list under `key`, each with exactly `keys`.
function items(object: Record<string, unknown>, key: string, keys: [string, string]): Record<string, unknown>[] {
	const value = object[key]
	if (value === undefined) return []
	const form = `[{"${keys[0]}": N, "${keys[1]}": ...}, ...]`
	if (!Array.isArray(value) || value.length > 64) throw new Error(`${key}: not a list (allowed: ${form}, at most 64)`)
	const wanted = [...keys].sort().join('\n')
	return value.map((item, i) => {
		if (
			item === null ||
			typeof item !== 'object' ||
			Array.isArray(item) ||
			Object.keys(item).sort().join('\n') !== wanted
		)
			throw new Error(`${key}[${i}]: not {"${keys[0]}", "${keys[1]}"} (allowed: ${form})`)
		return item as Record<string, unknown>
	})
}

/** The frames of the salvo in `object`; throws with the controller's reason when it is not one. */
export function salvoFrames(object: Record<string, unknown>, iface: number): Buffer[] {
	for (const key of Object.keys(object).sort()) {
		if (!KEYS.includes(key)) throw new Error(`'${escapedText(key)}': unknown key (allowed: ${KEYS.join(', ')})`)
	}
	const frames: Buffer[] = []
	const mode = object.mode
	if (mode !== undefined) {
		if (mode !== 'multiviewer' && mode !== 'switcher')
			throw new Error('mode: not a work mode (allowed: multiviewer, switcher)')
		frames.push(enc.workMode(mode === 'switcher' ? 1 : 0, iface))
	}
	if (object.layout !== undefined) {
		const code = wholeNumber(object.layout, 0, 255)
		if (code < 0 || !isLayoutCode(code)) throw new Error(`layout: not a layout mode (allowed: ${layoutCodesText()})`)
		frames.push(enc.layoutMode(code, iface))
	}
	const routes = items(object, 'routes', ['output', 'input'])
	const labels = items(object, 'labels', ['window', 'text'])
	const outputs = new Set<number>()
	routes.forEach((route, i) => {
		const output = wholeNumber(route.output, 1, PORTS)
		const input = wholeNumber(route.input, 1, PORTS)
		if (output < 0 || input < 0) throw new Error(`routes[${i}]: output and input are 1-${PORTS}`)
		if (outputs.has(output)) throw new Error(`routes[${i}]: output ${output} is named twice`)
		outputs.add(output)
		frames.push(enc.windowSource(input, output, iface))
	})
	const windows = new Set<number>()
	labels.forEach((label, i) => {
		const window = wholeNumber(label.window, 1, PORTS)
		const text = label.text
		if (window < 0 || typeof text !== 'string' || textFault(text) !== '' || text.length > MAX_UMD_TEXT_CHARS)
			throw new Error(`labels[${i}]: window is 1-${PORTS}, text at most ${MAX_UMD_TEXT_CHARS} printable characters`)
		if (windows.has(window)) throw new Error(`labels[${i}]: window ${window} is named twice`)
		windows.add(window)
		frames.push(enc.umdText(window, text, iface))
	})
	if (routes.length === 0 && labels.length === 0 && object.layout === undefined && mode === undefined)
		throw new Error('nothing to take (allowed: mode, layout, routes, labels)')
	return frames
}
