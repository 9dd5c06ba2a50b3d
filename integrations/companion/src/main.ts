// The Companion module: one LV4420 over UDP, spoken to directly (neither the
// panel nor any gateway needs to run).

import { InstanceBase, InstanceStatus, type SomeCompanionConfigField } from '@companion-module/base'
import { actionDefinitions } from './actions.js'
import { configFields, deviceAddress, MANUAL, normalizeConfig, type ModuleConfig } from './config.js'
import { discover, type FoundDevice } from './device/discovery.js'
import { DeviceLink, type LinkState } from './device/link.js'
import { feedbackDefinitions, SELECTION_FEEDBACKS } from './feedbacks.js'
import { presetDefinitions } from './presets.js'
import { ArgumentError, planCommand } from './protocol/commands.js'
import { parseIpv4 } from './protocol/ipv4.js'
import type { DeviceStatus } from './protocol/status.js'
import { SwitcherSelection } from './switcher.js'
import type { ModuleTypes } from './types.js'
import { UpgradeScripts } from './upgrades.js'
import { linkValues, selectionValues, statusValues, variableDefinitions } from './variables.js'

export { UpgradeScripts }

/** How long a discovery request collects answers. */
const DISCOVERY_WAIT_MS = 1000

export default class LV4420Instance extends InstanceBase<ModuleTypes> {
	#config: ModuleConfig = normalizeConfig(undefined)
	#link: DeviceLink | undefined
	#status: DeviceStatus | null = null
	readonly #switcher = new SwitcherSelection()
	#found: FoundDevice[] = []
	#askedAt = 0
	#discovering: Promise<void> | undefined

	async init(config: ModuleConfig): Promise<void> {
		this.setActionDefinitions(
			actionDefinitions({
				status: () => this.#status,
				switcher: this.#switcher,
				commands: (list) => this.#sendCommands(list),
				switcherChanged: () => {
					this.setVariableValues(selectionValues(this.#switcher, this.#status))
					this.checkFeedbacks(...SELECTION_FEEDBACKS)
				},
				log: (level, message) => this.log(level, message),
			}),
		)
		this.setFeedbackDefinitions(feedbackDefinitions(() => ({ status: this.#status, switcher: this.#switcher })))
		this.setVariableDefinitions(variableDefinitions())
		this.setPresetDefinitions(...presetDefinitions(this.label))
		this.setVariableValues({ ...linkValues('none', 0), ...selectionValues(this.#switcher, null) })
		await this.configUpdated(config)
	}

	async destroy(): Promise<void> {
		this.#link?.stop()
		this.#link = undefined
	}

	async configUpdated(config: ModuleConfig): Promise<void> {
		this.#config = normalizeConfig(config)
		this.#link?.stop()
		this.#link = undefined
		const { port, local_port, poll_ms } = this.#config
		const host = deviceAddress(this.#config)
		const address = parseIpv4(host)
		if (address === null || address === 0 || address === 0xffffffff || address >>> 28 === 0xe) {
			// Commands go to one device: a broadcast would reach every device on the LAN.
			this.updateStatus(
				InstanceStatus.BadConfig,
				host ? `${host} is not one device's IPv4 address` : 'Pick the device or type its address',
			)
			// The settings will offer the devices that answer.
			if (this.#config.device === MANUAL && !host) this.#discover()
			return
		}
		const link = new DeviceLink({ host, port, localPort: local_port, pollMs: poll_ms })
		this.#link = link
		link.on('log', (level, message) => this.log(level, message))
		link.on('state', (state) => this.#showLinkState(state))
		link.on('waiting', () => this.#showLinkState(link.state))
		link.on('status', (status) => this.#showStatus(status))
		this.#showLinkState('none')
		try {
			await link.start()
			this.log('info', `Reading ${host}:${port} from local port ${link.localPort}`)
		} catch (e) {
			this.updateStatus(InstanceStatus.ConnectionFailure, `Cannot open a UDP socket: ${(e as Error).message}`)
		}
	}

	/** The settings, with the devices that answered so far; each opening asks again. */
	getConfigFields(): SomeCompanionConfigField[] {
		this.#discover()
		return configFields({ devices: this.#found, askedAt: this.#askedAt, running: true }, this.#config)
	}

	/** The devices that answered the last request (for the tests and the settings). */
	get foundDevices(): readonly FoundDevice[] {
		return this.#found
	}

	/** Sends one discovery request unless one is collecting answers; resolves once it has. */
	async discoverDevices(): Promise<void> {
		this.#discover()
		await this.#discovering
	}

	#discover(): void {
		if (this.#discovering) return
		this.#askedAt = Date.now()
		const { discovery_address, port } = this.#config
		this.#discovering = discover(discovery_address, port, DISCOVERY_WAIT_MS)
			.then((found) => {
				this.#found = found
				this.log('debug', `Discovery at ${discovery_address}:${port}: ${found.length} devices answered`)
			})
			.catch((e: Error) => this.log('warn', `Discovery at ${discovery_address}:${port} failed: ${e.message}`))
			.finally(() => (this.#discovering = undefined))
	}

	/** Checks every command first; sends all of them, or none when one is refused. */
	#sendCommands(list: string[][]): boolean {
		const link = this.#link
		try {
			const plans = list.map((words) => planCommand(words))
			if (!link) {
				this.log('warn', 'Not sent: no device address is set')
				return false
			}
			for (const plan of plans) link.send(plan.frames, plan.loadingMs)
			return true
		} catch (e) {
			if (!(e instanceof ArgumentError)) throw e
			this.log('warn', `Not sent: ${e.message}`)
			return false
		}
	}

	#showLinkState(state: LinkState): void {
		const link = this.#link
		const where = `${link?.options.host}:${link?.options.port}`
		const waiting = link?.waiting ?? 0
		this.setVariableValues(linkValues(state, waiting))
		const kept =
			waiting > 0 ? `; ${waiting} change${waiting === 1 ? '' : 's'} wait${waiting === 1 ? 's' : ''} for it` : ''
		switch (state) {
			case 'online':
				this.updateStatus(InstanceStatus.Ok, waiting > 0 ? `${waiting} changes being sent` : null)
				break
			case 'stale': {
				const seconds = link?.lastAnswer ? Math.round((Date.now() - link.lastAnswer) / 1000) : 0
				this.updateStatus(InstanceStatus.Connecting, `No answer from ${where} for ${seconds} s${kept}`)
				break
			}
			case 'offline':
				this.updateStatus(
					InstanceStatus.Disconnected,
					`No answer from ${where} since ${(link?.offlineSince ?? new Date()).toLocaleTimeString()}${kept}`,
				)
				break
			default:
				this.updateStatus(InstanceStatus.Connecting, `Waiting for ${where}${kept}`)
		}
	}

	#showStatus(status: DeviceStatus): void {
		this.#status = status
		this.setVariableValues({ ...statusValues(status), ...selectionValues(this.#switcher, status) })
		this.checkAllFeedbacks()
	}
}
