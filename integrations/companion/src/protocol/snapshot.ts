// Snapshot files of the controller (`lv4420ctl snapshot save/restore`): the
// status JSON read back with every key checked as the controller checks it,
// and the frames that bring a device to that state.

import * as enc from './encoders.js'
import type { DeviceStatus, WindowStatus } from './status.js'
import {
	COLOR_KINDS,
	isLayoutCode,
	layoutCodesText,
	MAX_NAME_CHARS,
	MAX_UMD_TEXT_CHARS,
	OUTPUT_FORMATS,
	outputFormatByCode,
	outputFormatByName,
	Range,
	type ValueRange,
} from './tables.js'
import { textFault } from './text.js'

/** A value as the controller's messages write it: numbers, true/false, null, quoted strings. */
export function jsonText(value: unknown): string {
	if (value === undefined) return 'nothing'
	if (typeof value === 'number') return String(value)
	return JSON.stringify(value)
}

class SnapshotError extends Error {}

const FLAG_KEYS = [
	'allAudioMeters',
	'allUmd',
	'formatStatus',
	'timeCode',
	'audioAlarm',
	'border',
	'locked',
	'dhcp',
	'switcherMode',
] as const

const COLOR_KEYS = [
	'umdTextColor',
	'umdBackgroundColor',
	'formatTextColor',
	'formatBackgroundColor',
	'timeCodeTextColor',
	'timeCodeBackgroundColor',
] as const

// Reads the keys of one object; the first failure ends the reading.
class Reader {
	constructor(
		readonly object: Record<string, unknown>,
		readonly path: string,
	) {}

	fail(key: string, what: string, allowed: string): never {
		throw new SnapshotError(`${this.path}${key}: ${what} (allowed: ${allowed})`)
	}

	take(key: string, value: unknown, type: 'number' | 'boolean' | 'string' | 'array', allowed: string): unknown {
		const ok = type === 'array' ? Array.isArray(value) : typeof value === type
		if (!ok) this.fail(key, value === undefined ? 'missing' : 'wrong type', allowed)
		return value
	}

	integer(key: string, range: ValueRange, value: unknown = this.object[key]): number {
		const allowed = `${range.lo}-${range.hi}`
		const d = this.take(key, value, 'number', allowed) as number
		if (!Number.isInteger(d) || d < range.lo || d > range.hi) this.fail(key, `${jsonText(d)} is out of range`, allowed)
		return d
	}

	flag(key: string): boolean {
		return this.take(key, this.object[key], 'boolean', 'true or false') as boolean
	}

	text(key: string, maxChars: number): string {
		const allowed = `a text of at most ${maxChars} characters`
		const t = this.take(key, this.object[key], 'string', allowed) as string
		if (t.length > maxChars) this.fail(key, `${jsonText(t)} is too long`, allowed)
		const fault = textFault(t)
		if (fault) this.fail(key, `${jsonText(t)} ${fault}`, `a text of at most ${maxChars} printable characters`)
		return t
	}

	array(key: string, size: number): unknown[] {
		const allowed = `an array of ${size} entries`
		const a = this.take(key, this.object[key], 'array', allowed) as unknown[]
		if (a.length !== size) this.fail(key, `${a.length} entries`, allowed)
		return a
	}
}

const formatNames = (): string => OUTPUT_FORMATS.map((f) => f.name).join(', ')

/**
 * The state a snapshot holds. Every key must be present with a value that can
 * be sent to the device; otherwise an Error names the key and what is allowed.
 * The output format may be given by its code, its name or both (the same).
 */
export function snapshotFromJson(object: Record<string, unknown>): DeviceStatus {
	try {
		return readSnapshot(object)
	} catch (e) {
		if (e instanceof SnapshotError) throw new Error(e.message, { cause: e })
		throw e
	}
}

function readSnapshot(object: Record<string, unknown>): DeviceStatus {
	const r: Reader = new Reader(object, '')
	const name = r.text('name', MAX_NAME_CHARS)
	const layout = r.integer('layout', { lo: 0, hi: 255 })
	if (!isLayoutCode(layout)) r.fail('layout', `${layout} is no layout mode`, layoutCodesText())

	const formatName = object.outputFormat
	let codeOfName = -1
	if (formatName !== undefined && formatName !== null) {
		if (typeof formatName !== 'string') r.fail('outputFormat', 'wrong type', formatNames())
		const format = outputFormatByName(formatName)
		if (!format) r.fail('outputFormat', `${jsonText(formatName)} is no output format`, formatNames())
		codeOfName = format.code
	}
	let outputFormatCode = codeOfName
	if (codeOfName < 0 || 'outputFormatCode' in object) {
		outputFormatCode = r.integer('outputFormatCode', { lo: 0, hi: 15 })
		const format = outputFormatByCode(outputFormatCode)
		if (!format)
			r.fail('outputFormatCode', `${outputFormatCode} is no output format`, 'a code of the output format list')
		if (codeOfName >= 0 && codeOfName !== outputFormatCode)
			r.fail(
				'outputFormat',
				`${jsonText(formatName)} and outputFormatCode ${outputFormatCode} (${format.name}) disagree`,
				'a name and a code of the same output format, or one of them',
			)
	}
	const audioSource = r.integer('audioSource', Range.AudioSource)
	const flags = Object.fromEntries(FLAG_KEYS.map((key) => [key, r.flag(key)])) as Record<
		(typeof FLAG_KEYS)[number],
		boolean
	>

	const switcherEntries = r.array('switcher', 16)
	const switcher = switcherEntries.map((v, n) => r.integer(`switcher[${n}]`, Range.Input, v))

	const windowEntries = r.array('windows', 16)
	const windows = windowEntries.map((entry, n): WindowStatus => {
		const path = `windows[${n}].`
		if (entry === null || typeof entry !== 'object' || Array.isArray(entry))
			throw new SnapshotError(`windows[${n}]: wrong type (allowed: an object)`)
		const w: Reader = new Reader(entry as Record<string, unknown>, path)
		const source = w.integer('source', Range.Input)
		const umd = w.flag('umd')
		const umdText = w.text('umdText', MAX_UMD_TEXT_CHARS)
		const audioMeter = w.flag('audioMeter')
		const channelPair = w.integer('channelPair', Range.ChannelPair)
		const colors = Object.fromEntries(COLOR_KEYS.map((key) => [key, w.integer(key, Range.Color)])) as Record<
			(typeof COLOR_KEYS)[number],
			number
		>
		return { source, umd, umdText, audioMeter, channelPair, ...colors }
	})
	return { name, layout, outputFormatCode, audioSource, ...flags, switcher, windows }
}

/**
 * The frames that bring a device to `s`, as the controller's snapshot restore
 * sends them. The network mode is left alone: the state does not hold the
 * addresses a static setting needs.
 */
export function restoreFrames(s: DeviceStatus, iface?: number): Buffer[] {
	const f: Buffer[] = []
	const bit = (b: boolean): number => (b ? 1 : 0)
	// A locked device refuses changes: unlock first, lock (if the snapshot
	// says so) at the very end.
	f.push(enc.lock(0, iface))
	// The route command sets windows in multi-viewer mode and outputs in
	// switcher mode: each set is sent in its mode, then the mode is restored.
	f.push(enc.workMode(0, iface))
	s.windows.forEach((w, n) => f.push(enc.windowSource(w.source, n + 1, iface)))
	f.push(enc.workMode(1, iface))
	s.switcher.forEach((input, n) => f.push(enc.windowSource(input, n + 1, iface)))
	f.push(enc.workMode(bit(s.switcherMode), iface))
	f.push(
		enc.layoutMode(s.layout, iface),
		enc.outputFormat(s.outputFormatCode, iface),
		enc.audioSource(s.audioSource, iface),
	)
	// Masters first: they set every window's switch, which the windows' own
	// values then correct.
	f.push(enc.allUmd(bit(s.allUmd), iface), enc.allAudioMeters(bit(s.allAudioMeters), iface))
	s.windows.forEach((w, n) => {
		f.push(
			enc.umdSwitch(n + 1, bit(w.umd), iface),
			enc.audioMeterSwitch(n + 1, bit(w.audioMeter), iface),
			enc.windowAudioChannel(n + 1, w.channelPair, iface),
			enc.umdText(n + 1, w.umdText, iface),
		)
	})
	// One frame for all windows when they share a colour.
	for (const kind of COLOR_KINDS) {
		const first = s.windows[0][kind.key]
		if (s.windows.every((w) => w[kind.key] === first)) f.push(enc.color(kind.code, 0, first, iface))
		else s.windows.forEach((w, n) => f.push(enc.color(kind.code, n + 1, w[kind.key], iface)))
	}
	f.push(
		enc.audioAlarm(bit(s.audioAlarm), iface),
		enc.border(bit(s.border), iface),
		enc.formatStatus(bit(s.formatStatus), iface),
		enc.timeCode(bit(s.timeCode), iface),
		enc.customName(s.name, iface),
		enc.lock(bit(s.locked), iface),
	)
	return f
}
