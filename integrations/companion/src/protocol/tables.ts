// The device's fixed code tables and the value ranges of command arguments,
// as the simulator applies them and the controller checks them.

export interface OutputFormat {
	name: string
	code: number
}

/** Output formats in list order: item name and the device's code. */
export const OUTPUT_FORMATS: readonly OutputFormat[] = [
	{ name: '1080p60', code: 7 },
	{ name: '1080p50', code: 11 },
	{ name: '1080i60', code: 9 },
	{ name: '1080i50', code: 1 },
	{ name: '1080p30', code: 3 },
	{ name: '1080p25', code: 13 },
	{ name: '1080p24', code: 5 },
	{ name: '720p60', code: 14 },
	{ name: '720p50', code: 6 },
]

export function outputFormatByCode(code: number): OutputFormat | undefined {
	return OUTPUT_FORMATS.find((f) => f.code === code)
}

export function outputFormatByName(name: string): OutputFormat | undefined {
	return OUTPUT_FORMATS.find((f) => f.name === name)
}

/** A layout family: how many windows it shows and its run of mode codes. */
export interface LayoutFamily {
	windows: number
	firstCode: number
	lastCode: number
}

export const LAYOUT_FAMILIES: readonly LayoutFamily[] = [
	{ windows: 1, firstCode: 1, lastCode: 16 },
	{ windows: 4, firstCode: 40, lastCode: 42 },
	{ windows: 6, firstCode: 60, lastCode: 61 },
	{ windows: 8, firstCode: 80, lastCode: 83 },
	{ windows: 9, firstCode: 90, lastCode: 93 },
	{ windows: 10, firstCode: 100, lastCode: 102 },
	{ windows: 11, firstCode: 111, lastCode: 111 },
	{ windows: 12, firstCode: 121, lastCode: 121 },
	{ windows: 16, firstCode: 160, lastCode: 161 },
]

/** Every layout mode code, in the order of the families. */
export const LAYOUT_CODES: readonly number[] = LAYOUT_FAMILIES.flatMap((f) =>
	Array.from({ length: f.lastCode - f.firstCode + 1 }, (_, i) => f.firstCode + i),
)

export function isLayoutCode(code: number): boolean {
	return LAYOUT_CODES.includes(code)
}

export function layoutFamilyOf(code: number): LayoutFamily | undefined {
	return LAYOUT_FAMILIES.find((f) => code >= f.firstCode && code <= f.lastCode)
}

/**
 * The name of a layout as the panel's buttons group them: "WIN 4 · 2" is the
 * second mode of the four-window family; a single window names its input
 * ("WIN 1 · input 5"). Unknown codes are named by their number.
 */
export function layoutName(code: number): string {
	const family = layoutFamilyOf(code)
	if (!family) return `unknown layout ${code}`
	if (family.windows === 1) return `WIN 1 · input ${code}`
	return `WIN ${family.windows} · ${code - family.firstCode + 1}`
}

/** The layout codes written as the controller's messages write them: runs of three or more as a range. */
export function layoutCodesText(): string {
	const parts: string[] = []
	for (let i = 0; i < LAYOUT_CODES.length;) {
		let last = i
		while (last + 1 < LAYOUT_CODES.length && LAYOUT_CODES[last + 1] === LAYOUT_CODES[last] + 1) last++
		if (last - i >= 2) parts.push(`${LAYOUT_CODES[i]}-${LAYOUT_CODES[last]}`)
		else for (let k = i; k <= last; k++) parts.push(String(LAYOUT_CODES[k]))
		i = last + 1
	}
	return parts.join(', ')
}

/** The shared colour list (UMD, format status and time code colours). */
export const COLOR_NAMES: readonly string[] = [
	'Black',
	'Blue',
	'Red',
	'Magenta',
	'Green',
	'Cyan',
	'Yellow',
	'White',
	'Gray',
	'VioletRed',
	'LightBlue',
	'LightGreen',
	'LightCyan',
	'LightYellow',
	'Trans',
	'HalfTrans',
]

/** Command codes. */
export const Cmd = {
	IpConfig: 0x05,
	LoadDefault: 0x0b,
	CustomName: 0x0f,
	OutputFormat: 0x19,
	UmdText: 0x1e,
	ReadAll: 0x32,
	LayoutMode: 0x33,
	WindowSource: 0x34,
	UmdSwitch: 0x36,
	AudioMeterSwitch: 0x37,
	AudioSource: 0x39,
	UmdTextColor: 0x3b,
	UmdBackgroundColor: 0x3c,
	FormatStatusTextColor: 0x3d,
	FormatStatusBackgroundColor: 0x3e,
	BorderColor: 0x3f,
	Lock: 0x50,
	WindowAudioChannel: 0x52,
	TimeCodeTextColor: 0x54,
	TimeCodeBackgroundColor: 0x55,
	AudioAlarmEnable: 0x56,
	FontSize: 0x57,
	SaveCustom: 0x58,
	LoadCustom: 0x59,
	OneToOne: 0x5a,
	AllAudioMeters: 0x5b,
	AllUmd: 0x5c,
	FormatStatusEnable: 0x5d,
	TimeCodeEnable: 0x5e,
	WorkMode: 0x62,
} as const

export const MAX_UMD_TEXT_CHARS = 8
export const MAX_NAME_CHARS = 32

/** Time the device takes to load a preset before it answers with the loaded state. */
export const LOAD_DEFAULT_MS = 3000
export const LOAD_CUSTOM_MS = 2000

export interface ValueRange {
	lo: number
	hi: number
}

export const Range = {
	Window: { lo: 1, hi: 16 },
	WindowOrAll: { lo: 0, hi: 16 }, // 0 = every window (colour commands)
	Input: { lo: 1, hi: 16 },
	Output: { lo: 1, hi: 16 },
	State: { lo: 0, hi: 1 },
	Color: { lo: 0, hi: 15 },
	AudioSource: { lo: 0, hi: 16 },
	ChannelPair: { lo: 0, hi: 7 },
	Preset: { lo: 1, hi: 2 },
} as const satisfies Record<string, ValueRange>

export function inRange(value: number, range: ValueRange): boolean {
	return Number.isInteger(value) && value >= range.lo && value <= range.hi
}

/** The colour kinds of the controller's `color` command, with the status field each one sets. */
export const COLOR_KINDS = [
	{ name: 'umd-text', label: 'UMD text', code: Cmd.UmdTextColor, key: 'umdTextColor' },
	{ name: 'umd-background', label: 'UMD background', code: Cmd.UmdBackgroundColor, key: 'umdBackgroundColor' },
	{ name: 'format-text', label: 'Format status text', code: Cmd.FormatStatusTextColor, key: 'formatTextColor' },
	{
		name: 'format-background',
		label: 'Format status background',
		code: Cmd.FormatStatusBackgroundColor,
		key: 'formatBackgroundColor',
	},
	{ name: 'timecode-text', label: 'Time code text', code: Cmd.TimeCodeTextColor, key: 'timeCodeTextColor' },
	{
		name: 'timecode-background',
		label: 'Time code background',
		code: Cmd.TimeCodeBackgroundColor,
		key: 'timeCodeBackgroundColor',
	},
] as const

export type ColorKind = (typeof COLOR_KINDS)[number]
