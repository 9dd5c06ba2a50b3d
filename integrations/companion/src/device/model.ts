// The device's state and what each command frame does to it, as the
// controller's device model has it: applyFrame is the pure step on the
// decoded status, DeviceModel adds what the device keeps but does not report
// (the two custom presets). Frames the device would ignore (not a whole
// frame, another address, an unknown command, a body of the wrong length, a
// value out of its range) leave the state as it is.

import { commandRow } from '../protocol/commandtable.js'
import { BODY_OFFSET, CODE_OFFSET, DEVICE_ADDRESS_1, DEVICE_ADDRESS_2, isValidFrame } from '../protocol/frame.js'
import { meterShown, readStatusText, umdShown, type DeviceStatus, type WindowStatus } from '../protocol/status.js'
import {
	Cmd,
	COLOR_KINDS,
	isLayoutCode,
	MAX_NAME_CHARS,
	MAX_UMD_TEXT_CHARS,
	OUTPUT_FORMATS,
	outputFormatByCode,
} from '../protocol/tables.js'

export { meterShown, umdShown }

/** The name a device has after a reset. */
export const FACTORY_NAME = 'QUAD SPLIT'

const WHITE = 7
const BLACK = 0

/** The state after a reset (load-default, or a preset that was never saved). */
export function factoryStatus(name = FACTORY_NAME): DeviceStatus {
	const n16 = Array.from({ length: 16 }, (_, i) => i + 1)
	return {
		name,
		layout: 160,
		outputFormatCode: OUTPUT_FORMATS[0].code,
		audioSource: 0,
		allAudioMeters: true,
		allUmd: true,
		formatStatus: true,
		timeCode: true,
		audioAlarm: true,
		border: false,
		locked: false,
		dhcp: false,
		switcherMode: false,
		switcher: [...n16],
		windows: n16.map((n): WindowStatus => ({
			source: n,
			umd: true,
			umdText: `SDI ${n}`,
			umdTextColor: WHITE,
			umdBackgroundColor: BLACK,
			audioMeter: true,
			channelPair: 0,
			formatTextColor: WHITE,
			formatBackgroundColor: BLACK,
			timeCodeTextColor: WHITE,
			timeCodeBackgroundColor: BLACK,
		})),
	}
}

/** What a load command restores: the custom presets as saved (null: never saved) and the factory state. */
export interface PresetMemory {
	readonly presets: readonly [DeviceStatus | null, DeviceStatus | null]
	readonly factory: DeviceStatus
}

const NOTHING_SAVED: PresetMemory = { presets: [null, null], factory: factoryStatus() }

/** A command the device takes: its code and body. */
interface Command {
	code: number
	body: Uint8Array
}

/** The command in `frame` when the device takes it, or null when it ignores the frame. */
function acceptedCommand(frame: Uint8Array): Command | null {
	if (!isValidFrame(frame) || frame[4] !== DEVICE_ADDRESS_1 || frame[5] !== DEVICE_ADDRESS_2) return null
	const code = frame[CODE_OFFSET]
	const body = frame.subarray(BODY_OFFSET, frame.length - 3)
	const row = commandRow(code)
	if (!row) return null
	if (row.bodyLength >= 0 && body.length !== row.bodyLength) return null
	const { offset, ranges } = row.values
	if (body.length < offset + ranges.length) return null
	if (ranges.some((r, i) => body[offset + i] < r.lo || body[offset + i] > r.hi)) return null
	return valuesKnown(code, body) ? { code, body } : null
}

// Values taken from a list, and the texts' lengths.
function valuesKnown(code: number, body: Uint8Array): boolean {
	switch (code) {
		case Cmd.LayoutMode:
			return isLayoutCode(body[0])
		case Cmd.OutputFormat:
			return outputFormatByCode(body[1]) !== undefined
		case Cmd.UmdText: {
			// Window, seven fixed bytes, then at most 8 UTF-16LE characters.
			const textBytes = body.length - 8
			return textBytes >= 0 && textBytes % 2 === 0 && textBytes <= 2 * MAX_UMD_TEXT_CHARS
		}
		case Cmd.CustomName:
			return body.length % 2 === 0 && body.length <= 2 * MAX_NAME_CHARS
		default:
			return true
	}
}

// Device-wide switches (1 = on).
const FLAG_COMMANDS: ReadonlyMap<number, 'audioAlarm' | 'border' | 'formatStatus' | 'timeCode' | 'locked'> = new Map([
	[Cmd.AudioAlarmEnable, 'audioAlarm'],
	[Cmd.BorderColor, 'border'],
	[Cmd.FormatStatusEnable, 'formatStatus'],
	[Cmd.TimeCodeEnable, 'timeCode'],
	[Cmd.Lock, 'locked'],
])

// Master switches: they set the master flag and every window's own switch.
const MASTER_COMMANDS: ReadonlyMap<number, ['allUmd' | 'allAudioMeters', 'umd' | 'audioMeter']> = new Map([
	[Cmd.AllUmd, ['allUmd', 'umd']],
	[Cmd.AllAudioMeters, ['allAudioMeters', 'audioMeter']],
])

// Per-window switches: window 1-16, then the state.
const WINDOW_SWITCH_COMMANDS: ReadonlyMap<number, 'umd' | 'audioMeter'> = new Map([
	[Cmd.UmdSwitch, 'umd'],
	[Cmd.AudioMeterSwitch, 'audioMeter'],
])

const COLOR_FIELDS: ReadonlyMap<number, (typeof COLOR_KINDS)[number]['key']> = new Map(
	COLOR_KINDS.map((k) => [k.code, k.key]),
)

/**
 * The state after `frame`. `status` is left as it is; the result is the same
 * object when the frame changes nothing the status carries (ignored frames,
 * read-all, saving a preset). A load restores from `memory`: by default a
 * device on which no preset was ever saved.
 */
export function applyFrame(
	status: DeviceStatus,
	frame: Uint8Array,
	memory: PresetMemory = NOTHING_SAVED,
): DeviceStatus {
	const command = acceptedCommand(frame)
	if (!command) return status
	const { code, body } = command
	const v0 = body[0] ?? 0
	const v1 = body[1] ?? 0
	const change = (edit: (s: DeviceStatus) => void): DeviceStatus => {
		const next = structuredClone(status)
		edit(next)
		return next
	}
	// Window 1-16, or 0 for every window.
	const forWindows = (s: DeviceStatus, window: number, edit: (w: WindowStatus) => void): void =>
		s.windows.forEach((w, n) => {
			if (window === 0 || window === n + 1) edit(w)
		})

	const flag = FLAG_COMMANDS.get(code)
	if (flag) return change((s) => (s[flag] = v0 === 1))
	const master = MASTER_COMMANDS.get(code)
	if (master) {
		const [masterKey, windowKey] = master
		return change((s) => {
			s[masterKey] = v0 === 1
			forWindows(s, 0, (w) => (w[windowKey] = v0 === 1))
		})
	}
	const windowSwitch = WINDOW_SWITCH_COMMANDS.get(code)
	if (windowSwitch) return change((s) => forWindows(s, v0, (w) => (w[windowSwitch] = v1 === 1)))
	const colour = COLOR_FIELDS.get(code)
	if (colour) return change((s) => forWindows(s, v0, (w) => (w[colour] = v1)))

	switch (code) {
		case Cmd.LayoutMode:
			return change((s) => (s.layout = v0))
		case Cmd.WindowSource:
			// The same command routes windows in multi-viewer mode and outputs in switcher mode.
			return change((s) => {
				if (s.switcherMode) s.switcher[v1 - 1] = v0
				else s.windows[v1 - 1].source = v0
			})
		case Cmd.OneToOne:
			return change((s) => s.switcher.forEach((_, n) => (s.switcher[n] = n + 1)))
		case Cmd.WorkMode:
			return change((s) => (s.switcherMode = v0 === 1))
		case Cmd.UmdText: {
			const text = readStatusText(body, 8, body.length - 8)
			return change((s) => forWindows(s, v0, (w) => (w.umdText = text)))
		}
		case Cmd.WindowAudioChannel:
			return change((s) => (s.windows[v0 - 1].channelPair = v1))
		case Cmd.AudioSource:
			return change((s) => (s.audioSource = v0))
		case Cmd.OutputFormat:
			return change((s) => (s.outputFormatCode = v1))
		case Cmd.CustomName:
			return change((s) => (s.name = readStatusText(body, 0, body.length)))
		case Cmd.IpConfig:
			// The addresses themselves are not reported; the network mode is.
			return change((s) => (s.dhcp = body[12] === 1))
		case Cmd.LoadCustom:
			return structuredClone(memory.presets[v0 - 1] ?? memory.factory)
		case Cmd.LoadDefault:
			return structuredClone(memory.factory)
		default:
			// Read-all, font size, saving a preset: nothing the status carries.
			return status
	}
}

/** One device: its state and the custom presets saved on it. */
export class DeviceModel {
	#status: DeviceStatus
	#memory: { presets: [DeviceStatus | null, DeviceStatus | null]; factory: DeviceStatus }

	/** A device in its factory state, named `name` after a reset. */
	constructor(name = FACTORY_NAME) {
		const factory = factoryStatus(name)
		this.#memory = { presets: [null, null], factory }
		this.#status = structuredClone(factory)
	}

	get status(): DeviceStatus {
		return this.#status
	}

	/** Takes what a device reported; the presets stay. */
	set status(status: DeviceStatus) {
		this.#status = structuredClone(status)
	}

	/** Custom preset 1 or 2 as saved; null before the first save. */
	preset(number: 1 | 2): DeviceStatus | null {
		return this.#memory.presets[number - 1]
	}

	/** Applies one frame; false when the device would ignore it. */
	apply(frame: Uint8Array): boolean {
		const command = acceptedCommand(frame)
		if (!command) return false
		if (command.code === Cmd.SaveCustom) this.#memory.presets[command.body[0] - 1] = structuredClone(this.#status)
		this.#status = applyFrame(this.#status, frame, this.#memory)
		return true
	}
}
