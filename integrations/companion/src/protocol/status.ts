// The device's whole state as carried by the read-all reply (code 0x32).
//
// The payload is the frame body without its first byte: frame bytes 18 to
// length - 4. Payload offsets:
//     0  layout mode code
//     1  output format (bits 0-3)
//     2  audio source (bits 0-4), all audio meters on (bit 7)
//     3  control flags (see FLAGS)
//     4  window source, 16 bytes
//    20  switcher source, 16 bytes
//    36  UMD attributes, 2 bytes per window
//    68  window attributes, 8 bytes per window
//   196  UMD texts, 35 bytes per window (length byte, 34 text bytes)
//   756  device name length, then the name (UTF-16LE, at most 64 bytes used)

import { CODE_OFFSET, DEVICE_ADDRESS_1, DEVICE_ADDRESS_2 } from './frame.js'
import { Cmd, outputFormatByCode } from './tables.js'

export const STATUS_FRAME_OFFSET = 18
export const STATUS_MIN_FRAME_SIZE = 778 // a reply with an empty name

const WINDOW_SOURCE = 4
const SWITCHER_SOURCE = 20
const UMD_ATTR = 36
const WINDOW_ATTR = 68
const UMD_TEXT = 196
const UMD_TEXT_SLOT = 35
const UMD_TEXT_LIMIT = 34
const NAME_LENGTH = 756
const NAME = 757
const NAME_LIMIT = 64

export interface WindowStatus {
	source: number // SDI input shown, 1 … 16
	umd: boolean
	umdText: string
	umdTextColor: number
	umdBackgroundColor: number
	audioMeter: boolean
	channelPair: number
	formatTextColor: number
	formatBackgroundColor: number
	timeCodeTextColor: number
	timeCodeBackgroundColor: number
}

export interface DeviceStatus {
	name: string
	layout: number
	outputFormatCode: number
	audioSource: number
	allAudioMeters: boolean
	allUmd: boolean
	formatStatus: boolean
	timeCode: boolean
	audioAlarm: boolean
	border: boolean
	locked: boolean
	dhcp: boolean
	switcherMode: boolean
	switcher: number[] // output N-1 -> input 1 … 16
	windows: WindowStatus[]
}

/** The control flag byte's bits. */
const FLAGS = [
	['allUmd', 0x01],
	['formatStatus', 0x02],
	['timeCode', 0x04],
	['audioAlarm', 0x08],
	['border', 0x10],
	['locked', 0x20],
	['dhcp', 0x40],
	['switcherMode', 0x80],
] as const

/**
 * A UTF-16LE text of `count` bytes: an odd last byte is padded with a zero
 * high byte; reading stops at the first zero code unit.
 */
export function readStatusText(bytes: Uint8Array, offset: number, count: number): string {
	let text = ''
	for (let i = 0; i < count; i += 2) {
		const low = bytes[offset + i]
		const high = i + 1 < count ? bytes[offset + i + 1] : 0
		const unit = low | (high << 8)
		if (unit === 0) break
		text += String.fromCharCode(unit)
	}
	return text
}

/** True for a read-all reply from the device (address A1 FF, code 0x32). */
export function isStatusReply(frame: Uint8Array): boolean {
	return (
		frame.length >= STATUS_MIN_FRAME_SIZE &&
		frame[4] === DEVICE_ADDRESS_1 &&
		frame[5] === DEVICE_ADDRESS_2 &&
		frame[CODE_OFFSET] === Cmd.ReadAll
	)
}

/**
 * Reads a whole read-all reply frame (already checked as a frame). A frame
 * shorter than 778 bytes is no status report: null. Texts longer than their
 * field are clamped to the field and to the end of the frame.
 */
export function decodeStatus(frame: Uint8Array): DeviceStatus | null {
	if (frame.length < STATUS_MIN_FRAME_SIZE) return null
	const p = frame.subarray(STATUS_FRAME_OFFSET, frame.length - 3)
	const flags = p[3]
	const windows: WindowStatus[] = []
	const switcher: number[] = []
	for (let n = 0; n < 16; n++) {
		const umd = UMD_ATTR + 2 * n
		const attr = WINDOW_ATTR + 8 * n
		const slot = UMD_TEXT + UMD_TEXT_SLOT * n
		switcher.push(p[SWITCHER_SOURCE + n])
		windows.push({
			source: p[WINDOW_SOURCE + n],
			umd: (p[umd] & 0x01) !== 0,
			umdText: readStatusText(p, slot + 1, Math.min(p[slot], UMD_TEXT_LIMIT)),
			umdTextColor: (p[umd] >> 1) & 0x0f,
			umdBackgroundColor: p[umd + 1] & 0x1f,
			audioMeter: (p[attr] & 0x01) !== 0,
			channelPair: (p[attr] >> 1) & 0x0f,
			formatTextColor: (p[attr + 2] >> 1) & 0x0f,
			formatBackgroundColor: p[attr + 3] & 0x1f,
			timeCodeTextColor: (p[attr + 4] >> 1) & 0x0f,
			timeCodeBackgroundColor: p[attr + 5] & 0x1f,
		})
	}
	const nameCount = Math.min(p[NAME_LENGTH], NAME_LIMIT, Math.max(0, p.length - NAME))
	const status: DeviceStatus = {
		name: readStatusText(p, NAME, nameCount),
		layout: p[0],
		outputFormatCode: p[1] & 0x0f,
		audioSource: p[2] & 0x1f,
		allAudioMeters: (p[2] & 0x80) !== 0,
		allUmd: false,
		formatStatus: false,
		timeCode: false,
		audioAlarm: false,
		border: false,
		locked: false,
		dhcp: false,
		switcherMode: false,
		switcher,
		windows,
	}
	for (const [key, bit] of FLAGS) status[key] = (flags & bit) !== 0
	return status
}

/**
 * Whether window 1-16 shows its UMD label: the master switch gates every
 * window, so the label shows while both the master and the window's own
 * switch are on. What the device's output, the panel and the controller's
 * `umdShown` show.
 */
export function umdShown(s: DeviceStatus, window: number): boolean {
	return s.allUmd && s.windows[window - 1]?.umd === true
}

/** Whether window 1-16 shows its audio meter: the master switch and the window's own switch are on. */
export function meterShown(s: DeviceStatus, window: number): boolean {
	return s.allAudioMeters && s.windows[window - 1]?.audioMeter === true
}

/** The state as `lv4420ctl status` prints it (its JSON object; key order aside). */
export function statusToJson(s: DeviceStatus): Record<string, unknown> {
	return {
		name: s.name,
		layout: s.layout,
		outputFormat: outputFormatByCode(s.outputFormatCode)?.name ?? null,
		outputFormatCode: s.outputFormatCode,
		audioSource: s.audioSource,
		allAudioMeters: s.allAudioMeters,
		allUmd: s.allUmd,
		formatStatus: s.formatStatus,
		timeCode: s.timeCode,
		audioAlarm: s.audioAlarm,
		border: s.border,
		locked: s.locked,
		dhcp: s.dhcp,
		switcherMode: s.switcherMode,
		switcher: [...s.switcher],
		windows: s.windows.map((w, n) => ({
			...w,
			umdShown: umdShown(s, n + 1),
			audioMeterShown: meterShown(s, n + 1),
		})),
	}
}
