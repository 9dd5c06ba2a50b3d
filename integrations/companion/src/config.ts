// The connection settings: the device picked from the devices that answered
// a discovery request, or an address typed in; the ports and the poll
// interval.

import { Regex, type SomeCompanionConfigField } from '@companion-module/base'
import type { FoundDevice } from './device/discovery.js'
import { DEFAULT_POLL_MS, DEFAULT_PORT } from './device/link.js'

/** The device choice that uses the typed address. */
export const MANUAL = 'manual'
export const BROADCAST = '255.255.255.255'

export type ModuleConfig = {
	/** A discovered device's address, or MANUAL. */
	device: string
	host: string
	port: number
	local_port: number
	poll_ms: number
	/** Where the discovery request goes: the LAN broadcast, or a subnet's. */
	discovery_address: string
}

/** What the settings page shows of the last discovery. */
export interface DiscoveryView {
	devices: readonly FoundDevice[]
	/** When the last request left (ms since the epoch), 0 before the first. */
	askedAt: number
	running: boolean
}

export function configFields(discovery: DiscoveryView, current: ModuleConfig): SomeCompanionConfigField[] {
	const choices = [
		{ id: MANUAL, label: 'Address typed below' },
		...discovery.devices.map((d) => ({ id: d.address, label: `${d.name || '(no name)'} · ${d.address}` })),
	]
	// The device chosen before stays selectable while it does not answer.
	if (current.device !== MANUAL && !choices.some((c) => c.id === current.device))
		choices.push({ id: current.device, label: `${current.device} (did not answer the last request)` })
	const asked = discovery.askedAt ? new Date(discovery.askedAt).toLocaleTimeString() : 'not yet'
	return [
		{
			type: 'static-text',
			id: 'info',
			width: 12,
			label: 'LV4420',
			value:
				'Controls an LV4420 multiviewer over UDP. Pick the device from those that answered the discovery request, or type its address.',
		},
		{
			type: 'dropdown',
			id: 'device',
			label: 'Device',
			width: 6,
			default: MANUAL,
			choices,
		},
		{
			type: 'static-text',
			id: 'discovery_info',
			width: 6,
			label: 'Devices found',
			value: `${discovery.devices.length} answered (asked ${asked}${discovery.running ? ', asking again' : ''}). The request is sent again each time these settings are opened.`,
		},
		{
			type: 'textinput',
			id: 'host',
			label: 'Device address (IPv4)',
			width: 6,
			default: '',
			regex: Regex.IP,
			isVisibleExpression: `$(options:device) == '${MANUAL}'`,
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
			id: 'local_port',
			label: 'Local port (0 = any)',
			tooltip:
				'The device answers to this port, 7000 like the control panel; when another program has it, any free port is used.',
			width: 3,
			default: DEFAULT_PORT,
			min: 0,
			max: 65535,
		},
		{
			type: 'number',
			id: 'poll_ms',
			label: 'Poll interval (ms)',
			tooltip: 'How often the device is read; a change made elsewhere shows within one interval.',
			width: 4,
			default: DEFAULT_POLL_MS,
			min: 50,
			max: 60000,
		},
		{
			type: 'textinput',
			id: 'discovery_address',
			label: 'Discovery request to',
			tooltip: 'The LAN broadcast (255.255.255.255), or a subnet broadcast such as 192.168.1.255.',
			width: 4,
			default: BROADCAST,
			regex: Regex.IP,
		},
	]
}

/** The settings with their defaults filled in and numbers as numbers. */
export function normalizeConfig(config: Partial<ModuleConfig> | undefined): ModuleConfig {
	const number = (value: unknown, fallback: number): number => {
		const n = Number(value)
		return Number.isInteger(n) ? n : fallback
	}
	const text = (value: string | undefined, fallback: string): string => (value ?? '').trim() || fallback
	return {
		device: text(config?.device, MANUAL),
		host: String(config?.host ?? '').trim(),
		port: number(config?.port, DEFAULT_PORT),
		local_port: number(config?.local_port, DEFAULT_PORT),
		poll_ms: number(config?.poll_ms, DEFAULT_POLL_MS),
		discovery_address: text(config?.discovery_address, BROADCAST),
	}
}

/** The address commands go to: the picked device's, or the typed one. */
export function deviceAddress(config: ModuleConfig): string {
	return config.device === MANUAL ? config.host : config.device
}
