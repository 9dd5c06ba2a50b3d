// The command-line controller's commands (lv4420ctl): their words, their
// argument checks and the frames they send. `lv4420ctl --dry-run COMMAND`
// prints exactly the frames planCommand returns; the module's actions are
// built from the same commands, so both check and encode alike.

import { discoveryFrame, IFACE_UDP } from './frame.js'
import * as enc from './encoders.js'
import { IPV4_FORM, parseIpv4, staticIpProblem } from './ipv4.js'
import {
	COLOR_KINDS,
	COLOR_NAMES,
	isLayoutCode,
	layoutCodesText,
	LOAD_CUSTOM_MS,
	LOAD_DEFAULT_MS,
	MAX_NAME_CHARS,
	MAX_UMD_TEXT_CHARS,
	OUTPUT_FORMATS,
	outputFormatByName,
	Range,
	type ColorKind,
	type ValueRange,
} from './tables.js'
import { escapedText, textFault } from './text.js'
import { salvoFrames } from './salvo.js'
import { restoreFrames, snapshotFromJson } from './snapshot.js'

/** A bad argument: one line naming it and saying what is allowed. */
export class ArgumentError extends Error {
	constructor(message: string) {
		super(message)
		this.name = 'ArgumentError'
	}
}

export interface Plan {
	/** The frames, in order. */
	frames: Buffer[]
	/** Time the device needs after the frames before it answers again (a preset loading). */
	loadingMs: number
}

function reject(name: string, text: string, what: string, allowed: string): never {
	throw new ArgumentError(`${name}: '${escapedText(text)}' ${what} (allowed: ${allowed})`)
}

/** A decimal number within `range`; `hint` is added to the allowed range when it is outside. */
export function parseNumber(name: string, text: string, range: ValueRange, hint = ''): number {
	const allowed = `${range.lo}-${range.hi}`
	if (!/^[0-9]{1,9}$/.test(text)) reject(name, text, 'is not a number', allowed)
	const value = Number(text)
	if (value < range.lo || value > range.hi)
		reject(name, text, 'is out of range', hint ? `${allowed}; ${hint}` : allowed)
	return value
}

function parseOnOff(name: string, text: string): number {
	if (text === 'on') return 1
	if (text === 'off') return 0
	reject(name, text, 'is not a state', 'on, off')
}

export function colorNameList(): string {
	return COLOR_NAMES.join(', ')
}

function parseColor(name: string, text: string): number {
	if (/^[0-9]+$/.test(text)) return parseNumber(name, text, Range.Color)
	const index = COLOR_NAMES.findIndex((c) => c.toLowerCase() === text.toLowerCase())
	if (index < 0) reject(name, text, 'is not a colour', `0-15 or ${colorNameList()}`)
	return index
}

function parseLayout(name: string, text: string): number {
	if (!/^[0-9]{1,3}$/.test(text) || !isLayoutCode(Number(text)))
		reject(name, text, 'is not a layout mode', layoutCodesText())
	return Number(text)
}

function parseFormat(name: string, text: string): number {
	const format = outputFormatByName(text)
	if (!format) reject(name, text, 'is not an output format', OUTPUT_FORMATS.map((f) => f.name).join(', '))
	return format.code
}

function parseText(name: string, text: string, maxChars: number): string {
	const fault = textFault(text)
	if (fault) reject(name, text, fault, `at most ${maxChars} printable characters`)
	if (text.length > maxChars) reject(name, text, `has ${text.length} characters`, `at most ${maxChars} characters`)
	return text
}

function parseColorKind(name: string, text: string): ColorKind {
	const kind = COLOR_KINDS.find((k) => k.name === text)
	if (!kind) reject(name, text, 'is not a colour kind', COLOR_KINDS.map((k) => k.name).join(', '))
	return kind
}

function parseAddress(name: string, text: string): number {
	const address = parseIpv4(text)
	if (address === null) reject(name, text, 'is not an IPv4 address', IPV4_FORM)
	return address
}

const plan = (frames: Buffer[], loadingMs = 0): Plan => ({ frames, loadingMs })

/** Reads a file named on the command line (snapshot restore); throws with the reason it cannot. */
export type FileReader = (path: string) => string

interface CommandEntry {
	name: string // one or two words
	args: string // argument names
	help: string
	build: (args: string[], iface: number, readFile?: FileReader) => Plan
}

// Reads a snapshot or salvo file as a JSON object and turns it into frames,
// so that nothing is sent when it is bad.
function readJsonFile(
	file: string,
	kind: 'snapshot' | 'salvo',
	readFile: FileReader | undefined,
	frames: (object: Record<string, unknown>) => Buffer[],
): Plan {
	const name = `FILE: '${escapedText(file)}'`
	if (!readFile) throw new ArgumentError(`${name}: ${kind} files are read by the controller only (allowed: none)`)
	let text: string
	try {
		text = readFile(file)
	} catch (e) {
		throw new ArgumentError(
			`FILE: cannot read '${escapedText(file)}': ${(e as Error).message} (allowed: a ${kind} file)`,
		)
	}
	let object: unknown
	try {
		object = JSON.parse(text)
	} catch (e) {
		throw new ArgumentError(`${name} is not a JSON object: ${(e as Error).message} (allowed: a ${kind} file)`)
	}
	if (object === null || typeof object !== 'object' || Array.isArray(object))
		throw new ArgumentError(`${name} is not a JSON object: no object (allowed: a ${kind} file)`)
	try {
		return plan(frames(object as Record<string, unknown>))
	} catch (e) {
		throw new ArgumentError(`${name}: ${(e as Error).message}`)
	}
}

// Device-wide on/off commands.
const SWITCH_COMMANDS: Array<[string, (state: number, iface: number) => Buffer, string]> = [
	['umd-all', enc.allUmd, 'every UMD label on or off'],
	['meter-all', enc.allAudioMeters, 'every audio meter on or off'],
	['alarm', enc.audioAlarm, 'audio alarm'],
	['border', enc.border, 'window borders'],
	['format-status', enc.formatStatus, 'format status overlay'],
	['timecode', enc.timeCode, 'time code overlay'],
	['lock', enc.lock, 'front panel lock'],
]

// Per-window on/off commands and the command that switches every window.
const WINDOW_SWITCH_COMMANDS: Array<
	[string, (window: number, state: number, iface: number) => Buffer, string, string]
> = [
	['umd', enc.umdSwitch, 'umd-all', 'UMD label of window 1-16'],
	['meter', enc.audioMeterSwitch, 'meter-all', 'audio meter of window 1-16'],
]

function commandTable(): CommandEntry[] {
	const t: CommandEntry[] = []
	const add = (name: string, args: string, help: string, build: CommandEntry['build']): void => {
		t.push({ name, args, help, build })
	}
	add('scan', '', 'find devices (the discovery request)', (_a, iface) => plan([discoveryFrame(iface)]))
	add('status', '', 'read the state', (_a, iface) => plan([enc.readAll(iface)]))
	add('layout', 'CODE', `layout mode: ${layoutCodesText()}`, (a, iface) =>
		plan([enc.layoutMode(parseLayout('CODE', a[0]), iface)]),
	)
	add('route', 'INPUT WINDOW', 'show input 1-16 in window 1-16 (multi-viewer mode)', (a, iface) => {
		const input = parseNumber('INPUT', a[0], Range.Input)
		const window = parseNumber('WINDOW', a[1], Range.Window)
		return plan([enc.windowSource(input, window, iface)])
	})
	add('switch', 'INPUT OUTPUT', 'route input 1-16 to output 1-16 (switcher mode)', (a, iface) => {
		const input = parseNumber('INPUT', a[0], Range.Input)
		const output = parseNumber('OUTPUT', a[1], Range.Output)
		return plan([enc.windowSource(input, output, iface)])
	})
	add('one-to-one', '', 'route input N to output N', (_a, iface) => plan([enc.oneToOne(iface)]))
	add('work-mode', 'MODE', 'MODE: multiviewer or switcher', (a, iface) => {
		if (a[0] !== 'multiviewer' && a[0] !== 'switcher')
			reject('MODE', a[0], 'is not a work mode', 'multiviewer, switcher')
		return plan([enc.workMode(a[0] === 'switcher' ? 1 : 0, iface)])
	})
	for (const [name, encoder, master, help] of WINDOW_SWITCH_COMMANDS) {
		add(name, 'WINDOW STATE', help, (a, iface) => {
			const window = parseNumber('WINDOW', a[0], Range.Window, `${master} switches every window`)
			return plan([encoder(window, parseOnOff('STATE', a[1]), iface)])
		})
	}
	for (const [name, encoder, help] of SWITCH_COMMANDS) {
		add(name, 'STATE', help, (a, iface) => plan([encoder(parseOnOff('STATE', a[0]), iface)]))
	}
	add('umd-text', 'WINDOW TEXT', 'UMD text of window 1-16, at most 8 characters', (a, iface) => {
		const window = parseNumber(
			'WINDOW',
			a[0],
			Range.Window,
			"one window per command; umd-all switches every window's label",
		)
		return plan([enc.umdText(window, parseText('TEXT', a[1], MAX_UMD_TEXT_CHARS), iface)])
	})
	add('channel', 'WINDOW PAIR', 'audio channel pair 0-7 of window 1-16', (a, iface) => {
		const window = parseNumber('WINDOW', a[0], Range.Window)
		const pair = parseNumber('PAIR', a[1], Range.ChannelPair)
		return plan([enc.windowAudioChannel(window, pair, iface)])
	})
	add('audio-source', 'N', 'audio output from window 1-16, 0 = none', (a, iface) =>
		plan([enc.audioSource(parseNumber('N', a[0], Range.AudioSource), iface)]),
	)
	add('color', 'KIND WINDOW COLOR', 'a colour of a window (0 = all)', (a, iface) => {
		const kind = parseColorKind('KIND', a[0])
		const window = parseNumber('WINDOW', a[1], Range.WindowOrAll)
		const color = parseColor('COLOR', a[2])
		return plan([enc.color(kind.code, window, color, iface)])
	})
	add('output-format', 'NAME', OUTPUT_FORMATS.map((f) => f.name).join(', '), (a, iface) =>
		plan([enc.outputFormat(parseFormat('NAME', a[0]), iface)]),
	)
	add('ip static', 'IP MASK GATEWAY', 'fixed network settings', (a, iface) => {
		const addresses = [parseAddress('IP', a[0]), parseAddress('MASK', a[1]), parseAddress('GATEWAY', a[2])]
		let problem = staticIpProblem(addresses[0], addresses[1], addresses[2])
		if (problem) {
			problem = problem[0].toLowerCase() + problem.slice(1).replace(/\.$/, '')
			throw new ArgumentError(
				`IP MASK GATEWAY: '${a[0]} ${a[1]} ${a[2]}' cannot work: ${problem} (allowed: a host address, a mask of leading ones, a gateway in its subnet)`,
			)
		}
		const bytes = addresses.flatMap((x) => [x >>> 24, (x >>> 16) & 0xff, (x >>> 8) & 0xff, x & 0xff])
		return plan([enc.ipConfig(bytes, 0, iface)])
	})
	add('ip dhcp', '', 'network settings from DHCP', (_a, iface) => plan([enc.ipConfig([], 1, iface)]))
	add('name', 'TEXT', 'device name, at most 32 characters', (a, iface) =>
		plan([enc.customName(parseText('TEXT', a[0], MAX_NAME_CHARS), iface)]),
	)
	add('save-preset', 'PRESET', 'save the state as custom preset 1 or 2', (a, iface) =>
		plan([enc.saveCustom(parseNumber('PRESET', a[0], Range.Preset), iface)]),
	)
	add('load-preset', 'PRESET', 'load custom preset 1 or 2', (a, iface) =>
		plan([enc.loadCustom(parseNumber('PRESET', a[0], Range.Preset), iface)], LOAD_CUSTOM_MS),
	)
	add('load-default', '', 'load the factory state', (_a, iface) => plan([enc.loadDefault(iface)], LOAD_DEFAULT_MS))
	add('snapshot save', 'FILE', 'read the state (the file is written by the controller)', (_a, iface) =>
		plan([enc.readAll(iface)]),
	)
	add('snapshot restore', 'FILE', 'bring the device to the state in FILE', (a, iface, readFile) =>
		readJsonFile(a[0], 'snapshot', readFile, (object) => restoreFrames(snapshotFromJson(object), iface)),
	)
	add('salvo take', 'FILE', 'take the routes (and mode, layout, labels) in the salvo FILE', (a, iface, readFile) =>
		readJsonFile(a[0], 'salvo', readFile, (object) => salvoFrames(object, iface)),
	)
	return t
}

const TABLE = commandTable()

/** Every command's usage and help, one line each. */
export function commandsHelp(): string {
	return TABLE.map((c) => `  ${`${c.name} ${c.args}`.trim().padEnd(30)}  ${c.help}`).join('\n')
}

/**
 * Checks the command words and their arguments as the controller does and
 * returns the frames it sends; throws ArgumentError for a bad command line.
 */
export function planCommand(words: readonly string[], iface = IFACE_UDP, readFile?: FileReader): Plan {
	if (words.length === 0) throw new ArgumentError('COMMAND: missing (see --help)')
	const known: string[] = []
	const subcommands: string[] = []
	for (const c of TABLE) {
		const nameWords = c.name.split(' ')
		if (!known.includes(nameWords[0])) known.push(nameWords[0])
		if (nameWords[0] !== words[0]) continue
		if (nameWords.length === 2) {
			subcommands.push(nameWords[1])
			if (words.length < 2 || words[1] !== nameWords[1]) continue
		}
		const args = words.slice(nameWords.length)
		const argNames = c.args.split(' ').filter((s) => s.length > 0)
		const usage = `${c.name} ${c.args}`.trim()
		if (args.length < argNames.length) throw new ArgumentError(`${argNames[args.length]}: missing (usage: ${usage})`)
		if (args.length > argNames.length)
			throw new ArgumentError(`'${escapedText(args[argNames.length])}': unexpected argument (usage: ${usage})`)
		return c.build(args, iface, readFile)
	}
	if (subcommands.length > 0) {
		const what = words.length < 2 ? 'missing' : `'${escapedText(words[1])}' is unknown`
		throw new ArgumentError(`${words[0]}: ${what} (allowed: ${subcommands.join(', ')})`)
	}
	throw new ArgumentError(`COMMAND: '${escapedText(words[0])}' is unknown (allowed: ${known.join(', ')})`)
}
