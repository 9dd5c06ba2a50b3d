// Option fields shared by actions and feedbacks.

import type {
	CompanionInputFieldDropdown,
	CompanionInputFieldNumber,
	CompanionOptionValues,
	DropdownChoice,
} from '@companion-module/base'
import type { DeviceStatus } from './protocol/status.js'
import {
	COLOR_KINDS,
	COLOR_NAMES,
	LAYOUT_CODES,
	LAYOUT_FAMILIES,
	layoutName,
	OUTPUT_FORMATS,
} from './protocol/tables.js'

/** Device-wide switches: action id, controller command, what it switches, the status field it reads. */
export const SWITCHES = [
	{ id: 'umd_all', command: 'umd-all', label: 'All UMD labels', field: 'allUmd' },
	{ id: 'meter_all', command: 'meter-all', label: 'All audio meters', field: 'allAudioMeters' },
	{ id: 'alarm', command: 'alarm', label: 'Audio alarm', field: 'audioAlarm' },
	{ id: 'border', command: 'border', label: 'Window borders', field: 'border' },
	{ id: 'format_status', command: 'format-status', label: 'Format status overlay', field: 'formatStatus' },
	{ id: 'timecode', command: 'timecode', label: 'Time code overlay', field: 'timeCode' },
	{ id: 'lock', command: 'lock', label: 'Front panel lock', field: 'locked' },
] as const satisfies ReadonlyArray<{ id: string; command: string; label: string; field: keyof DeviceStatus }>

/** Tallies as the gateway colours them: the UMD background colour index of each. */
export const TALLIES = [
	{ id: 'red', label: 'Red', background: 2 },
	{ id: 'green', label: 'Green', background: 4 },
	{ id: 'amber', label: 'Amber (yellow)', background: 6 },
] as const

/** The tally a UMD background colour shows, or '' for none. */
export function tallyOf(background: number): string {
	return TALLIES.find((t) => t.background === background)?.id ?? ''
}

/** A colour kind's name as a variable id part: umd-text → umd_text. */
export const kindId = (name: string): string => name.replace(/-/g, '_')

export const numberField = (
	id: string,
	label: string,
	min: number,
	max: number,
	def = min,
): CompanionInputFieldNumber => ({
	type: 'number',
	id,
	label,
	min,
	max,
	default: def,
	step: 1,
	asInteger: true,
})

export const dropdown = (
	id: string,
	label: string,
	choices: DropdownChoice[],
	def: DropdownChoice['id'] = choices[0].id,
): CompanionInputFieldDropdown => ({ type: 'dropdown', id, label, choices, default: def })

export const windowField = (label = 'Window'): CompanionInputFieldNumber => numberField('window', label, 1, 16)
export const inputField = (label = 'Input'): CompanionInputFieldNumber => numberField('input', label, 1, 16)
export const outputField = (label = 'Output'): CompanionInputFieldNumber => numberField('output', label, 1, 16)

export const stateField = (withToggle = true): CompanionInputFieldDropdown =>
	dropdown(
		'state',
		'State',
		[
			{ id: 'on', label: 'On' },
			{ id: 'off', label: 'Off' },
			...(withToggle ? [{ id: 'toggle', label: 'Toggle' }] : []),
		],
		'on',
	)

export const layoutChoices = (): DropdownChoice[] =>
	LAYOUT_CODES.map((code) => ({ id: code, label: `${code}: ${layoutName(code)}` }))

export const colorChoices = (): DropdownChoice[] => COLOR_NAMES.map((name, i) => ({ id: i, label: `${i}: ${name}` }))

export const familyChoices = (): DropdownChoice[] =>
	LAYOUT_FAMILIES.map((f) => ({ id: f.windows, label: `${f.windows} window${f.windows === 1 ? '' : 's'}` }))

export const switchChoices = (): DropdownChoice[] => SWITCHES.map((s) => ({ id: s.id, label: s.label }))

export const tallyChoices = (): DropdownChoice[] => TALLIES.map((t) => ({ id: t.id, label: t.label }))

export const directionField = (): CompanionInputFieldDropdown =>
	dropdown(
		'direction',
		'Direction',
		[
			{ id: 1, label: 'Next' },
			{ id: -1, label: 'Previous' },
		],
		1,
	)

export const colorKindChoices = (): DropdownChoice[] => COLOR_KINDS.map((k) => ({ id: k.name, label: k.label }))

export const formatChoices = (): DropdownChoice[] => OUTPUT_FORMATS.map((f) => ({ id: f.name, label: f.name }))

export const channelPairChoices = (): DropdownChoice[] =>
	Array.from({ length: 8 }, (_, i) => ({
		id: i,
		label: `CH ${String(2 * i + 1).padStart(2, '0')} & ${String(2 * i + 2).padStart(2, '0')}`,
	}))

/** An option's value as the text of a command-line argument. */
export function word(options: CompanionOptionValues, id: string): string {
	const value = options[id]
	if (value === undefined || value === null) return ''
	return typeof value === 'object' ? JSON.stringify(value) : String(value)
}

/** An option's value as a number (NaN when it is none). */
export function num(options: CompanionOptionValues, id: string): number {
	return Number(options[id])
}
