// One encoder per device command, as the panel's protocol object has them.
// Each returns one whole frame addressed to the device (A1 FF) over the given
// interface; values are written as their low 8 bits, nothing is range-checked
// here (the callers check their arguments).

import { buildFrame, IFACE_UDP } from './frame.js'
import { Cmd, MAX_NAME_CHARS, MAX_UMD_TEXT_CHARS } from './tables.js'

/** UTF-16LE bytes of `text`: at most `maxChars` code units, up to the first zero unit. */
export function utf16leBytes(text: string, maxChars: number): number[] {
	const out: number[] = []
	const n = Math.min(text.length, maxChars)
	for (let i = 0; i < n; i++) {
		const unit = text.charCodeAt(i)
		if (unit === 0) break
		out.push(unit & 0xff, unit >> 8)
	}
	return out
}

const value = (code: number, v: number, iface: number): Buffer => buildFrame(code, [v], { iface })
const pair = (code: number, a: number, b: number, iface: number): Buffer => buildFrame(code, [a, b], { iface })

/** 0x05: twelve address bytes (IP, mask, gateway), then the network mode (1 = DHCP). */
export function ipConfig(addressBytes: ArrayLike<number>, networkMode: number, iface = IFACE_UDP): Buffer {
	const bytes = Array.from({ length: 12 }, (_, i) => (i < addressBytes.length ? addressBytes[i] : 0))
	return buildFrame(Cmd.IpConfig, [...bytes, networkMode], { iface })
}
export const loadDefault = (iface = IFACE_UDP): Buffer => value(Cmd.LoadDefault, 0, iface)
export const customName = (name: string, iface = IFACE_UDP): Buffer =>
	buildFrame(Cmd.CustomName, utf16leBytes(name, MAX_NAME_CHARS), { iface })
export const outputFormat = (formatCode: number, iface = IFACE_UDP): Buffer =>
	pair(Cmd.OutputFormat, 0, formatCode, iface)
/** 0x1E: window number, the fixed bytes 01 00 01 00 01 00 01, then the text (UTF-16LE). */
export const umdText = (window: number, text: string, iface = IFACE_UDP): Buffer =>
	buildFrame(Cmd.UmdText, [window, 1, 0, 1, 0, 1, 0, 1, ...utf16leBytes(text, MAX_UMD_TEXT_CHARS)], { iface })
export const readAll = (iface = IFACE_UDP): Buffer => buildFrame(Cmd.ReadAll, [], { iface })
export const layoutMode = (mode: number, iface = IFACE_UDP): Buffer => value(Cmd.LayoutMode, mode, iface)
/** 0x34: input, then a window in multi-viewer mode or an output in switcher mode. */
export const windowSource = (input: number, windowOrOutput: number, iface = IFACE_UDP): Buffer =>
	pair(Cmd.WindowSource, input, windowOrOutput, iface)
export const umdSwitch = (window: number, state: number, iface = IFACE_UDP): Buffer =>
	pair(Cmd.UmdSwitch, window, state, iface)
export const audioMeterSwitch = (window: number, state: number, iface = IFACE_UDP): Buffer =>
	pair(Cmd.AudioMeterSwitch, window, state, iface)
export const audioSource = (source: number, iface = IFACE_UDP): Buffer => value(Cmd.AudioSource, source, iface)
/** The colour commands: window (0 = all), then a colour index; `code` picks the kind. */
export const color = (code: number, window: number, colorIndex: number, iface = IFACE_UDP): Buffer =>
	pair(code, window, colorIndex, iface)
export const border = (state: number, iface = IFACE_UDP): Buffer => value(Cmd.BorderColor, state, iface)
export const lock = (state: number, iface = IFACE_UDP): Buffer => value(Cmd.Lock, state, iface)
export const windowAudioChannel = (window: number, channelPair: number, iface = IFACE_UDP): Buffer =>
	pair(Cmd.WindowAudioChannel, window, channelPair, iface)
export const audioAlarm = (state: number, iface = IFACE_UDP): Buffer => value(Cmd.AudioAlarmEnable, state, iface)
export const saveCustom = (preset: number, iface = IFACE_UDP): Buffer => value(Cmd.SaveCustom, preset, iface)
export const loadCustom = (preset: number, iface = IFACE_UDP): Buffer => value(Cmd.LoadCustom, preset, iface)
export const oneToOne = (iface = IFACE_UDP): Buffer => buildFrame(Cmd.OneToOne, [], { iface })
export const allAudioMeters = (state: number, iface = IFACE_UDP): Buffer => value(Cmd.AllAudioMeters, state, iface)
export const allUmd = (state: number, iface = IFACE_UDP): Buffer => value(Cmd.AllUmd, state, iface)
export const formatStatus = (state: number, iface = IFACE_UDP): Buffer => value(Cmd.FormatStatusEnable, state, iface)
export const timeCode = (state: number, iface = IFACE_UDP): Buffer => value(Cmd.TimeCodeEnable, state, iface)
/** 0x62: 0 = multi-viewer, 1 = switcher. */
export const workMode = (mode: number, iface = IFACE_UDP): Buffer => value(Cmd.WorkMode, mode, iface)
