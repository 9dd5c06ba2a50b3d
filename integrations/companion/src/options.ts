// Option fields shared by actions and feedbacks.

import type {
	CompanionInputFieldDropdown,
	CompanionInputFieldNumber,
	CompanionOptionValues,
	DropdownChoice,
} from '@companion-module/base'
import { COLOR_KINDS, COLOR_NAMES, LAYOUT_CODES, layoutName, OUTPUT_FORMATS } from './protocol/tables.js'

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
	required: true,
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
	return value === undefined ? '' : String(value)
}

/** An option's value as a number (NaN when it is none). */
export function num(options: CompanionOptionValues, id: string): number {
	return Number(options[id])
}
