// The content of window "repository" (route "/repository").
import type { ComponentType } from 'react';
import type { StowlineDataProvider } from '../lib/StowlineDataProvider';
import { RepositoryConfigView as RepositoryConfigPage } from './repository/RepositoryConfigView';

export interface RepositoryConfigViewProps {
  dataProvider: StowlineDataProvider;
  inModal: boolean;
  onClose: () => void;
  onRepositoryChange: () => void;
}

// Filled in by features/repository.
export const RepositoryConfigView: ComponentType<RepositoryConfigViewProps> = RepositoryConfigPage;
