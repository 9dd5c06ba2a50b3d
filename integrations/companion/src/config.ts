import { Regex, type SomeCompanionConfigField } from '@companion-module/base'
import { DEFAULT_POLL_MS, DEFAULT_PORT } from './device/link.js'

export interface ModuleConfig {
	host: string
	port: number
	localPort: number
	pollMs: number
}

export function configFields(): SomeCompanionConfigField[] {
	return [
		{
			type: 'static-text',
			id: 'info',
			width: 12,
			label: 'LV4420',
			value:
				'Controls an LV4420 multiviewer over UDP. The device answers to the local port, 7000 like the control panel; when another program has it, any free port is used.',
		},
		{
			type: 'textinput',
			id: 'host',
			label: 'Device address (IPv4)',
			width: 6,
			default: '',
			regex: Regex.IP,
		},
		{
			type: 'number',
			id: 'port',
			label: 'Device port',
			width: 3,
			default: DEFAULT_PORT,
			min: 1,
			max: 65535,
		},
		{
			type: 'number',
			id: 'localPort',
			label: 'Local port (0 = any)',
			width: 3,
			default: DEFAULT_PORT,
			min: 0,
			max: 65535,
		},
		{
			type: 'number',
			id: 'pollMs',
			label: 'Poll interval (ms)',
			tooltip: 'How often the device is read; a change made elsewhere shows within one interval.',
			width: 4,
			default: DEFAULT_POLL_MS,
			min: 50,
			max: 60000,
		},
	]
}

/** The settings with their defaults filled in and numbers as numbers. */
export function normalizeConfig(config: Partial<ModuleConfig> | undefined): ModuleConfig {
	const number = (value: unknown, fallback: number): number => {
		const n = Number(value)
		return Number.isInteger(n) ? n : fallback
	}
	return {
		host: String(config?.host ?? '').trim(),
		port: number(config?.port, DEFAULT_PORT),
		localPort: number(config?.localPort, DEFAULT_PORT),
		pollMs: number(config?.pollMs, DEFAULT_POLL_MS),
	}
}
