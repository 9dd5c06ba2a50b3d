// One row per device command: its body's shape and ranged values, the body
// byte naming the window or output it sets, which queued frames of it merge
// and how long the device is busy after it. The device model checks frames
// with it and the frame queue merges by it; its rows are the controller's
// (test/fixtures/model.json carries the controller's rows, and a test
// compares them).

import { BODY_OFFSET, CODE_OFFSET } from './frame.js'
import { Cmd, LOAD_CUSTOM_MS, LOAD_DEFAULT_MS, Range, type ValueRange } from './tables.js'

export interface CommandRow {
	code: number
	/** The controller's word for the command (a colour is "KIND colour"). */
	name: string
	/** Body bytes; -1 for the texts, whose length varies. */
	bodyLength: number
	/** The body byte naming the window (or output) set; -1 for a device-wide command. A value of 0 there means every window. */
	selectorByte: number
	/**
	 * Commands that set the same attribute share a group; a master switch
	 * joins the per-window switch it also sets. 0: the command's meaning
	 * depends on what came before it (work mode, lock, presets, one to one,
	 * network settings), so it keeps its place in a queue.
	 */
	mergeGroup: number
	/** The device loads a preset this long after the command and answers nothing meanwhile. */
	holdMs: number
	/** Ranged value bytes: consecutive body bytes from `offset`, one range each. */
	values: { offset: number; ranges: readonly ValueRange[] }
}

const DEVICE_WIDE = -1
const VARIABLE = -1
const ORDERED = 0
const NO_VALUES = { offset: 0, ranges: [] }
const values = (...ranges: ValueRange[]): CommandRow['values'] => ({ offset: 0, ranges })

const row = (
	code: number,
	name: string,
	bodyLength: number,
	selectorByte: number,
	mergeGroup: number,
	ranged: CommandRow['values'] = NO_VALUES,
	holdMs = 0,
): CommandRow => ({ code, name, bodyLength, selectorByte, mergeGroup, holdMs, values: ranged })

// A switch of the whole device: one byte, on or off, merged with its own kind.
const deviceSwitch = (code: number, name: string): CommandRow =>
	row(code, name, 1, DEVICE_WIDE, code, values(Range.State))

// A colour of the labels: window (0 = every window), then a colour index.
const colour = (code: number, name: string): CommandRow =>
	row(code, `${name} colour`, 2, 0, code, values(Range.WindowOrAll, Range.Color))

/** Every command the device knows, in code order. */
export const COMMAND_TABLE: readonly CommandRow[] = [
	// The network mode follows the twelve address bytes.
	row(Cmd.IpConfig, 'ip', 13, DEVICE_WIDE, ORDERED, { offset: 12, ranges: [Range.State] }),
	row(Cmd.LoadDefault, 'load-default', 1, DEVICE_WIDE, ORDERED, NO_VALUES, LOAD_DEFAULT_MS),
	row(Cmd.CustomName, 'name', VARIABLE, DEVICE_WIDE, Cmd.CustomName),
	row(Cmd.OutputFormat, 'output-format', 2, DEVICE_WIDE, Cmd.OutputFormat),
	row(Cmd.UmdText, 'umd-text', VARIABLE, 0, Cmd.UmdText, values(Range.Window)),
	row(Cmd.ReadAll, 'read-all', 0, DEVICE_WIDE, Cmd.ReadAll),
	row(Cmd.LayoutMode, 'layout', 1, DEVICE_WIDE, Cmd.LayoutMode),
	// The second value is a window in multi-viewer mode, an output in switcher mode.
	row(Cmd.WindowSource, 'route', 2, 1, Cmd.WindowSource, values(Range.Input, Range.Window)),
	row(Cmd.UmdSwitch, 'umd', 2, 0, Cmd.UmdSwitch, values(Range.Window, Range.State)),
	row(Cmd.AudioMeterSwitch, 'meter', 2, 0, Cmd.AudioMeterSwitch, values(Range.Window, Range.State)),
	row(Cmd.AudioSource, 'audio-source', 1, DEVICE_WIDE, Cmd.AudioSource, values(Range.AudioSource)),
	colour(Cmd.UmdTextColor, 'umd-text'),
	colour(Cmd.UmdBackgroundColor, 'umd-background'),
	colour(Cmd.FormatStatusTextColor, 'format-text'),
	colour(Cmd.FormatStatusBackgroundColor, 'format-background'),
	deviceSwitch(Cmd.BorderColor, 'border'),
	row(Cmd.Lock, 'lock', 1, DEVICE_WIDE, ORDERED, values(Range.State)),
	row(Cmd.WindowAudioChannel, 'channel', 2, 0, Cmd.WindowAudioChannel, values(Range.Window, Range.ChannelPair)),
	colour(Cmd.TimeCodeTextColor, 'timecode-text'),
	colour(Cmd.TimeCodeBackgroundColor, 'timecode-background'),
	deviceSwitch(Cmd.AudioAlarmEnable, 'alarm'),
	row(Cmd.FontSize, 'font-size', 1, DEVICE_WIDE, Cmd.FontSize),
	row(Cmd.SaveCustom, 'save-preset', 1, DEVICE_WIDE, ORDERED, values(Range.Preset)),
	row(Cmd.LoadCustom, 'load-preset', 1, DEVICE_WIDE, ORDERED, values(Range.Preset), LOAD_CUSTOM_MS),
	row(Cmd.OneToOne, 'one-to-one', 0, DEVICE_WIDE, ORDERED),
	// The master switches share the group of the per-window switch they also set.
	row(Cmd.AllAudioMeters, 'meter-all', 1, DEVICE_WIDE, Cmd.AudioMeterSwitch, values(Range.State)),
	row(Cmd.AllUmd, 'umd-all', 1, DEVICE_WIDE, Cmd.UmdSwitch, values(Range.State)),
	deviceSwitch(Cmd.FormatStatusEnable, 'format-status'),
	deviceSwitch(Cmd.TimeCodeEnable, 'timecode'),
	row(Cmd.WorkMode, 'work-mode', 1, DEVICE_WIDE, ORDERED, values(Range.State)),
]

const BY_CODE: ReadonlyMap<number, CommandRow> = new Map(COMMAND_TABLE.map((r) => [r.code, r]))

/** The row of a command code, or undefined for a code the device does not know. */
export function commandRow(code: number): CommandRow | undefined {
	return BY_CODE.get(code)
}

/** The byte at a command's selector in a whole frame: 0 for every window or a device-wide command. */
export function frameSelector(row: CommandRow, frame: Uint8Array): number {
	if (row.selectorByte < 0 || frame.length <= BODY_OFFSET + row.selectorByte) return 0
	return frame[BODY_OFFSET + row.selectorByte]
}

/** The command code of a whole frame, or -1 for a frame too short to carry one. */
export function frameCode(frame: Uint8Array): number {
	return frame.length > CODE_OFFSET ? frame[CODE_OFFSET] : -1
}
