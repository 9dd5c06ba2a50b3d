// The module's type arguments for the Companion API: its settings and the
// shapes of its actions, feedbacks and variables.

import type { CompanionOptionValues, CompanionVariableValues } from '@companion-module/base'
import type { ActionId } from './actions.js'
import type { ModuleConfig } from './config.js'
import type { FeedbackId } from './feedbacks.js'

export interface ModuleTypes {
	config: ModuleConfig
	secrets: undefined
	actions: Record<ActionId, { options: CompanionOptionValues }>
	feedbacks: Record<FeedbackId, { type: 'boolean'; options: CompanionOptionValues }>
	variables: CompanionVariableValues
}

export type LogLevel = 'info' | 'warn' | 'error' | 'debug'
